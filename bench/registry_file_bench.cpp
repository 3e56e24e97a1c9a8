// The settings file: loading it as start-up does, and saving it after one change (the whole
// file written to a temporary, flushed to the disc and renamed over the old one), in a
// throwaway folder holding what a user's settings hold.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/registry_access.h"
#include "app/settings_store.h"
#include "platform/linux/registry_file.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

constexpr const char* kSettings =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Korvelin]\n"
    "\"Window\"=hex:a6,02,00,00,10,00,00,00,20,01,00,00,40,00,00,00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Korvelin\\StartHidden]\n"
    "\"StartHidden\"=\"On\"\n\n"
    "[HKEY_CURRENT_USER\\Software\\Korvelin\\StrKey]\n"
    "\"Balans\"=\"87,50\"\n\"COM\"=\"COM7\"\n\"USSD\"=\"*100#\"\n\"APN\"=\"internet.beeline.ru\"\n"
    "\"Login\"=\"beeline\"\n\"Cena\"=\"2,5\"\n\"Network\"=\"AUTO\"\n\"AutoModem\"=\"On\"\n"
    "\"AutoInet\"=\"Off\"\n\"AutoOff\"=\"On\"\n\"Planner\"=\"Off\"\n\"Traffic\"=\"On\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0000]\n"
    "\"UserInit\"=\"AT+CGDCONT=1,\\\"IP\\\",\\\"internet.beeline.ru\\\"\"\n";

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "korvelin-registry-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::ofstream(path_ / "registry.reg", std::ios::binary) << kSettings;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

void RegistryFileLoad(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        FileRegistry registry(folder.path());
        benchmark::DoNotOptimize(registry.unreadableKeptAs());
    }
}
BENCHMARK(RegistryFileLoad)->Unit(benchmark::kMicrosecond);

// Each save is a real change: the balance alternates between two values.
void RegistryFileSave(benchmark::State& state) {
    Folder folder;
    FileRegistry registry(folder.path());
    auto key = registry.openKey(RegistryRoot::CurrentUser, std::string(kSettingsKeyPath) + "\\StrKey", kKeyAllAccess, true);
    bool odd = false;
    for (auto _ : state) {
        writeTextValue(key.get(), "Balans", (odd = !odd) ? "87,50" : "12,00");
    }
}
BENCHMARK(RegistryFileSave)->Unit(benchmark::kMicrosecond);

} // namespace
