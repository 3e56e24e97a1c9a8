// The hardware view over a sysfs tree made from the input: ttys with any ids and interface
// numbers (any text in those files), device links that lead up, nowhere or round in a circle,
// by-id links, and a ports folder already holding links and files of any name. Every
// interface shown is a USB tty of the tree with a known driver name, its COM name leads to
// its device, and a second look shows the same.
//
// The sysfs tree is held in memory, as making and removing a real one for each input was most
// of the fuzzer's time. /dev and the ports folder stay real, since the view reads and writes
// them itself: one folder made once for the process, where each input makes its few entries.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/ports_folder.h"
#include "platform/linux/sysfs_device_classes.h"
#include "platform/linux/sysfs_reader.h"

// The tree is the harness's, not code under test: its branches would only lead the fuzzer
// astray, and counting them costs time.
#define NOT_FUZZED __attribute__((no_sanitize("coverage")))

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

// A sysfs tree in memory. Entries are numbered, 0 the root, and kept from one input to the
// next, so that a tree costs no allocation once the entries have grown to size.
class MemorySysfs final : public SysfsReader {
public:
    static constexpr int kRoot = 0;
    static constexpr int kNone = -1;

    MemorySysfs() { clear(); }
    NOT_FUZZED void clear() {
        if (entries_.empty()) entries_.emplace_back();
        entries_[kRoot].firstChild = kNone;
        count_ = 1;
    }

    // The folder `name` in `parent`, made when missing; kNone when something else has the name.
    NOT_FUZZED int folder(int parent, std::string_view name) {
        const int found = child(parent, name);
        if (found != kNone) return entries_[found].kind == Kind::Directory ? found : kNone;
        return add(parent, name, Kind::Directory, "");
    }
    NOT_FUZZED void file(int parent, std::string_view name, std::string_view text) {
        const int found = child(parent, name);
        if (found == kNone) add(parent, name, Kind::File, text);
        else if (entries_[found].kind == Kind::File) entries_[found].text = text;
    }
    // As symlink(2): nothing when the name is taken.
    NOT_FUZZED void link(int parent, std::string_view name, std::string_view target) {
        if (child(parent, name) == kNone) add(parent, name, Kind::Link, target);
    }

    NOT_FUZZED std::vector<std::string> names(const fs::path& folder) const override {
        std::vector<std::string> found;
        const int dir = resolve(folder.native());
        if (dir == kNone || entries_[dir].kind != Kind::Directory) return found;
        for (int i = entries_[dir].firstChild; i != kNone; i = entries_[i].nextSibling)
            found.push_back(entries_[i].name);
        return found;
    }
    NOT_FUZZED std::optional<fs::path> canonical(const fs::path& path) const override {
        const int at = resolve(path.native());
        if (at == kNone) return std::nullopt;
        if (at == kRoot) return fs::path("/");
        std::string text;
        for (int i = at; i != kRoot; i = entries_[i].parent) text.insert(0, "/" + entries_[i].name);
        return fs::path(text);
    }
    NOT_FUZZED std::optional<std::string> text(const fs::path& file) const override {
        const int at = resolve(file.native());
        if (at == kNone || entries_[at].kind != Kind::File) return std::nullopt;
        return entries_[at].text;
    }

private:
    enum class Kind { Directory, File, Link };
    struct Entry {
        int parent = kNone;
        int firstChild = kNone;
        int nextSibling = kNone;
        Kind kind = Kind::Directory;
        std::string name;
        std::string text; // a file's contents, a link's target
    };

    NOT_FUZZED int add(int parent, std::string_view name, Kind kind, std::string_view text) {
        if (parent == kNone) return kNone;
        if (count_ == static_cast<int>(entries_.size())) entries_.emplace_back();
        Entry& entry = entries_[count_];
        entry.parent = parent;
        entry.firstChild = kNone;
        entry.nextSibling = entries_[parent].firstChild;
        entry.kind = kind;
        entry.name = name;
        entry.text = text;
        entries_[parent].firstChild = count_;
        return count_++;
    }
    NOT_FUZZED int child(int parent, std::string_view name) const {
        if (parent == kNone) return kNone;
        for (int i = entries_[parent].firstChild; i != kNone; i = entries_[i].nextSibling)
            if (entries_[i].name == name) return i;
        return kNone;
    }

    NOT_FUZZED int resolve(std::string_view path) const {
        int links = 0;
        return path.empty() ? kNone : walk(kRoot, path, links);
    }
    // Where `path` leads from the folder `at`, links followed as the kernel follows them: a
    // relative target from the link's folder, an absolute one from the root, ".." at the root
    // stays there, a file with more after it is no folder, and more than 40 links on the way
    // is a circle.
    NOT_FUZZED int walk(int at, std::string_view path, int& links) const {
        if (!path.empty() && path.front() == '/') at = kRoot;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view name = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            if (name.empty()) continue;
            if (entries_[at].kind != Kind::Directory) return kNone;
            if (name == ".") continue;
            if (name == "..") {
                if (at != kRoot) at = entries_[at].parent;
                continue;
            }
            int next = child(at, name);
            if (next != kNone && entries_[next].kind == Kind::Link)
                next = ++links > 40 ? kNone : walk(at, entries_[next].text, links);
            if (next == kNone) return kNone;
            at = next;
        }
        return at;
    }

    std::vector<Entry> entries_;
    int count_ = 0;
};

// The real /dev and ports folder of the process. An input makes only the entries it names
// there, and the serial/by-id and ports folders only when it has something in them, as a
// tree of its own would.
class RealFolders {
public:
    static RealFolders& get() {
        static RealFolders folders;
        return folders;
    }
    ~RealFolders() {
        close(dir_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

    void makeFile(const std::string& file) {
        makeParentOf(file);
        if (mknodat(dir_, file.c_str(), S_IFREG | 0644, 0) == 0) made_.push_back(file);
    }
    void link(const std::string& target, const std::string& at) {
        makeParentOf(at);
        if (symlinkat(target.c_str(), dir_, at.c_str()) == 0) made_.push_back(at);
    }
    // Removes what the input made, with the links the view made, each by name; a folder that
    // still holds something is emptied the slow way.
    void clear(const std::vector<SysfsDeviceClasses::Interface>& found) {
        for (const auto& interface : found)
            if (!interface.comName.empty()) unlinkat(dir_, ("ports/" + interface.comName).c_str(), 0);
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            unlinkat(dir_, made->c_str(), 0);
        made_.clear();
        removeFolder("ports");
        if (!byIdMade_) return;
        removeFolder("dev/serial/by-id");
        removeFolder("dev/serial");
        byIdMade_ = false;
    }

private:
    RealFolders() {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "korvelin-sysfs-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        dir_ = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_ < 0 || mkdirat(dir_, "dev", 0755) != 0) std::abort();
    }
    void makeParentOf(const std::string& path) {
        if (path.rfind("ports/", 0) == 0) mkdirat(dir_, "ports", 0755);
        if (path.rfind("dev/serial/by-id/", 0) == 0 && !byIdMade_) {
            mkdirat(dir_, "dev/serial", 0755);
            mkdirat(dir_, "dev/serial/by-id", 0755);
            byIdMade_ = true;
        }
    }
    void removeFolder(const char* folder) {
        if (unlinkat(dir_, folder, AT_REMOVEDIR) == 0 || errno == ENOENT) return;
        std::error_code ec;
        fs::remove_all(root_ / folder, ec);
    }

    fs::path root_;
    int dir_ = -1;
    std::vector<std::string> made_;
    bool byIdMade_ = false;
};

// A file name the tree can hold: no slash, not "." or "..".
std::string entryName(std::string_view field) {
    std::string name(field.substr(0, 64));
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "x";
    return name;
}

std::array<std::string_view, 7> fields(std::string_view line) {
    std::array<std::string_view, 7> parts;
    for (std::string_view& part : parts) {
        const std::size_t bar = line.find('|');
        part = line.substr(0, bar);
        if (bar == std::string_view::npos) break;
        line.remove_prefix(bar + 1);
    }
    return parts;
}

// One line per entry, fields split by '|' (the id files get the kernel's line break):
//   tty|idVendor|idProduct|bInterfaceNumber|device link (0 up, 1 to /, 2 a circle, else none)|/dev node (1)|by-id name
//   port|name in the ports folder|device it links to (empty: a plain file)
void build(std::string_view text, MemorySysfs& sys, RealFolders& real, std::set<std::string>& ttys) {
    const int usb1 = sys.folder(sys.folder(sys.folder(MemorySysfs::kRoot, "sys"), "devices"), "usb1");
    std::string line;
    for (int n = 0; !text.empty() && n < 8; ++n) {
        const std::size_t eol = text.find('\n');
        const std::array<std::string_view, 7> f = fields(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (f[0] == "port") {
            const std::string at = "ports/" + entryName(f[1]);
            if (f[2].empty())
                real.makeFile(at);
            else
                real.link((real.root() / "dev" / entryName(f[2])).string(), at);
            continue;
        }
        const std::string tty = entryName(f[0]);
        ttys.insert(tty);
        const std::string usb = "1-" + std::to_string(n + 1);
        const std::string interfaceName = usb + ":1." + std::to_string(n);
        const int device = sys.folder(usb1, usb);
        sys.file(device, "idVendor", line.assign(f[1]).append("\n"));
        sys.file(device, "idProduct", line.assign(f[2]).append("\n"));
        const int interface = sys.folder(device, interfaceName);
        sys.file(interface, "bInterfaceNumber", line.assign(f[3]).append("\n"));
        const int classDir = sys.folder(sys.folder(sys.folder(interface, tty), "tty"), tty);
        if (f[4] == "0") sys.link(classDir, "device", "../..");
        if (f[4] == "1") sys.link(classDir, "device", "/");
        if (f[4] == "2") sys.link(classDir, "device", "device");
        const int classes = sys.folder(sys.folder(sys.folder(MemorySysfs::kRoot, "sys"), "class"), "tty");
        sys.link(classes, tty, "/sys/devices/usb1/" + usb + "/" + interfaceName + "/" + tty + "/tty/" + tty);
        if (f[5] == "1") real.makeFile("dev/" + tty);
        if (!f[6].empty()) real.link("../../" + tty, "dev/serial/by-id/" + entryName(f[6]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RealFolders& real = RealFolders::get();
    const fs::path& root = real.root();
    static MemorySysfs sys;
    sys.clear();
    std::set<std::string> ttys;
    build(std::string_view(reinterpret_cast<const char*>(data), size), sys, real, ttys);

    const SysfsDeviceClasses hardware({"/sys", root / "dev", root / "ports"}, sys);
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
    real.clear(first);
    return 0;
}
