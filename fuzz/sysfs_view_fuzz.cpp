// The hardware view over a sysfs tree made from the input: ttys with any ids and interface
// numbers (any text in those files), device links that lead up, nowhere or round in a circle,
// by-id links, and a ports folder already holding links and files of any name. Every
// interface shown is a USB tty of the tree with a known driver name, its COM name leads to
// its device, and a second look shows the same.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/ports_folder.h"
#include "platform/linux/sysfs_device_classes.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

void write(const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void link(const fs::path& target, const fs::path& at) {
    std::error_code ec;
    fs::create_directories(at.parent_path(), ec);
    fs::create_symlink(target, at, ec);
}

// A file name the tree can hold: no slash, not "." or "..".
std::string entryName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "x";
    return name.substr(0, 64);
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(line.substr(from, bar - from));
    parts.push_back(line.substr(from));
    parts.resize(7);
    return parts;
}

// One line per entry, fields split by '|' (the id files get the kernel's line break):
//   tty|idVendor|idProduct|bInterfaceNumber|device link (0 up, 1 to /, 2 a circle, else none)|/dev node (1)|by-id name
//   port|name in the ports folder|device it links to (empty: a plain file)
void build(const std::string& text, const fs::path& root, std::set<std::string>& ttys) {
    std::size_t from = 0;
    for (int n = 0; from < text.size() && n < 8; ++n) {
        std::size_t eol = text.find('\n', from);
        if (eol == std::string::npos) eol = text.size();
        const std::vector<std::string> f = fields(text.substr(from, eol - from));
        from = eol + 1;
        if (f[0] == "port") {
            const fs::path at = root / "ports" / entryName(f[1]);
            if (f[2].empty())
                write(at, "");
            else
                link(root / "dev" / entryName(f[2]), at);
            continue;
        }
        const std::string tty = entryName(f[0]);
        ttys.insert(tty);
        const std::string usb = "1-" + std::to_string(n + 1);
        const fs::path device = root / "sys/devices/usb1" / usb;
        write(device / "idVendor", f[1] + "\n");
        write(device / "idProduct", f[2] + "\n");
        const fs::path interface = device / (usb + ":1." + std::to_string(n));
        write(interface / "bInterfaceNumber", f[3] + "\n");
        const fs::path classDir = interface / tty / "tty" / tty;
        std::error_code ec;
        fs::create_directories(classDir, ec);
        if (f[4] == "0") link("../..", classDir / "device");
        if (f[4] == "1") link("/", classDir / "device");
        if (f[4] == "2") link("device", classDir / "device");
        link(classDir, root / "sys/class/tty" / tty);
        if (f[5] == "1") write(root / "dev" / tty, "");
        if (!f[6].empty()) link("../../" + tty, root / "dev/serial/by-id" / entryName(f[6]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "korvelin-sysfs-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const fs::path root = pattern;
    std::set<std::string> ttys;
    build(std::string(reinterpret_cast<const char*>(data), size), root, ttys);

    const SysfsDeviceClasses hardware({root / "sys", root / "dev", root / "ports"});
    const auto first = hardware.scan();
    for (const auto& found : first) {
        if (!ttys.count(found.tty) || found.driverDesc.empty()) std::abort();
        if (found.tty.rfind("ttyUSB", 0) != 0 && found.tty.rfind("ttyACM", 0) != 0) std::abort();
        if (found.comName.empty()) continue;
        if (!isPortName(found.comName)) std::abort();
        // A tty whose device node udev has not made yet keeps a name that leads to it later.
        std::error_code ec;
        if (fs::exists(root / "dev" / found.tty, ec) &&
            !fs::equivalent(resolvePort((root / "ports").string(), found.comName), root / "dev" / found.tty, ec))
            std::abort();
    }
    const auto second = hardware.scan();
    if (second.size() != first.size()) std::abort();
    for (std::size_t i = 0; i < first.size(); ++i)
        if (second[i].tty != first[i].tty || second[i].comName != first[i].comName) std::abort();

    // The registry's view of it: one key per interface in its class, each with its name.
    const auto view = hardware.view();
    std::size_t shown = 0;
    for (const char* cls : {SysfsDeviceClasses::kPortsClass, SysfsDeviceClasses::kModemClass})
        for (const std::string& key : view->subkeyNames(cls)) {
            RegistryValue value;
            if (!view->value(std::string(cls) + "\\" + key, "DriverDesc", value)) std::abort();
            ++shown;
        }
    if (shown != first.size()) std::abort();

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
