// The port field: keys typed into it pass its filter, and whatever name it ends up holding,
// typed or read from the settings, resolves only through the ports folder's own links.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/form1.h"
#include "platform/linux/ports_folder.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

// One folder for the whole run: COM3 leads to a device, COM4 nowhere, "COM5" is a plain file,
// and a device lies next to the folder where a name with a path in it would find it.
struct Ports {
    fs::path root;
    fs::path folder;
    fs::path device;
    Ports() {
        std::string pattern = (fs::temp_directory_path() / "korvelin-port-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        folder = root / "ports";
        device = root / "ttyUSB1";
        fs::create_directories(folder);
        FILE* f = std::fopen(device.c_str(), "w");
        std::fclose(f);
        f = std::fopen((root / "COM9").c_str(), "w");
        std::fclose(f);
        f = std::fopen((folder / "COM5").c_str(), "w");
        std::fclose(f);
        fs::create_symlink(device, folder / "COM3");
        fs::create_symlink(root / "missing", folder / "COM4");
    }
    ~Ports() { fs::remove_all(root); }
};

struct Window {
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    Platform platform{.loop = loop, .serial = serial};
    TForm1 form{platform};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Ports ports;
    static Window window;
    FuzzedDataProvider input(data, size);
    TForm1& form = window.form;

    form.Edit8.setText("");
    const std::string keys = input.ConsumeRandomLengthString(32);
    for (char key : keys) form.Edit8.typeKey(key);
    if (form.Edit8.text().find_first_not_of("COMcom0123456789") != std::string::npos) std::abort();

    // A name stored in the settings never passed the filter.
    const std::string stored = input.ConsumeRemainingBytesAsString();
    for (const std::string& name : {form.Edit8.text(), stored}) {
        const std::string device = resolvePort(ports.folder.string(), name);
        if (!device.empty() && device != fs::canonical(ports.device).string()) std::abort();
        if (!device.empty() && !isPortName(name)) std::abort();
    }
    return 0;
}
