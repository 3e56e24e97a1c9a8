// The hardware view over a sysfs tree made from the input: ttys with any ids and interface
// numbers (any text in those files), device links that lead up, nowhere or round in a circle,
// by-id links, and a ports folder already holding links and files of any name. Every
// interface shown is a USB tty of the tree with a known driver name, its COM name leads to
// its device, and a second look shows the same.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/ports_folder.h"
#include "platform/linux/sysfs_device_classes.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

// The tree of one input, made and removed with a call per entry: a tree per input is most of
// the fuzzer's time, and std::filesystem's create and remove look at every level each time.
class Tree {
public:
    Tree() {
        static const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "korvelin-sysfs-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        dir_ = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_ < 0) std::abort();
    }
    // Whatever the view made is in the ports folder; anything else left over is removed the slow way.
    ~Tree() {
        removeEntriesOf("ports");
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            unlinkat(dir_, made->first.c_str(), made->second ? AT_REMOVEDIR : 0);
        unlinkat(dir_, "ports", AT_REMOVEDIR);
        close(dir_);
        if (rmdir(root_.c_str()) != 0) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
    }
    const fs::path& root() const { return root_; }

    void write(const std::string& file, const std::string& text) {
        makeParentOf(file);
        const int fd = openat(dir_, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        made_.emplace_back(file, false);
        [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
        close(fd);
    }
    void link(const std::string& target, const std::string& at) {
        makeParentOf(at);
        if (symlinkat(target.c_str(), dir_, at.c_str()) == 0) made_.emplace_back(at, false);
    }
    void makeDirectories(const std::string& dir) {
        for (std::size_t slash = 0; slash != std::string::npos;) {
            slash = dir.find('/', slash + 1);
            const std::string part = dir.substr(0, slash);
            if (dirs_.count(part)) continue;
            if (mkdirat(dir_, part.c_str(), 0755) != 0) return;
            dirs_.insert(part);
            made_.emplace_back(part, true);
        }
    }

private:
    void makeParentOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) makeDirectories(path.substr(0, slash));
    }
    void removeEntriesOf(const char* folder) {
        const int fd = openat(dir_, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        DIR* entries = fdopendir(fd);
        if (!entries) return void(close(fd));
        while (const dirent* entry = readdir(entries))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(fd, entry->d_name, 0);
        closedir(entries);
    }

    fs::path root_;
    int dir_ = -1;
    std::set<std::string> dirs_;
    std::vector<std::pair<std::string, bool>> made_; // path, is a directory
};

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
void build(const std::string& text, Tree& tree, std::set<std::string>& ttys) {
    std::size_t from = 0;
    for (int n = 0; from < text.size() && n < 8; ++n) {
        std::size_t eol = text.find('\n', from);
        if (eol == std::string::npos) eol = text.size();
        const std::vector<std::string> f = fields(text.substr(from, eol - from));
        from = eol + 1;
        if (f[0] == "port") {
            const std::string at = "ports/" + entryName(f[1]);
            if (f[2].empty())
                tree.write(at, "");
            else
                tree.link((tree.root() / "dev" / entryName(f[2])).string(), at);
            continue;
        }
        const std::string tty = entryName(f[0]);
        ttys.insert(tty);
        const std::string usb = "1-" + std::to_string(n + 1);
        const std::string device = "sys/devices/usb1/" + usb;
        tree.write(device + "/idVendor", f[1] + "\n");
        tree.write(device + "/idProduct", f[2] + "\n");
        const std::string interface = device + "/" + usb + ":1." + std::to_string(n);
        tree.write(interface + "/bInterfaceNumber", f[3] + "\n");
        const std::string classDir = interface + "/" + tty + "/tty/" + tty;
        tree.makeDirectories(classDir);
        if (f[4] == "0") tree.link("../..", classDir + "/device");
        if (f[4] == "1") tree.link("/", classDir + "/device");
        if (f[4] == "2") tree.link("device", classDir + "/device");
        tree.link((tree.root() / classDir).string(), "sys/class/tty/" + tty);
        if (f[5] == "1") tree.write("dev/" + tty, "");
        if (!f[6].empty()) tree.link("../../" + tty, "dev/serial/by-id/" + entryName(f[6]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tree tree;
    const fs::path& root = tree.root();
    std::set<std::string> ttys;
    build(std::string(reinterpret_cast<const char*>(data), size), tree, ttys);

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

    // The registry's view of that look (a view asks the hardware again at every question, which
    // would only be the same look again): one key per interface in its class, each with its name.
    const DeviceClassesView view([&first] { return SysfsDeviceClasses::shown(first); });
    std::size_t shown = 0;
    for (const char* cls : {SysfsDeviceClasses::kPortsClass, SysfsDeviceClasses::kModemClass})
        for (const std::string& key : view.subkeyNames(cls)) {
            RegistryValue value;
            if (!view.value(std::string(cls) + "\\" + key, "DriverDesc", value)) std::abort();
            ++shown;
        }
    if (shown != first.size()) std::abort();
    return 0;
}
