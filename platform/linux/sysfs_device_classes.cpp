#include "platform/linux/sysfs_device_classes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <system_error>
#include <tuple>

#include "platform/linux/folder_entries.h"

namespace korvelin {
namespace fs = std::filesystem;

namespace {

// What each serial interface of a known stick is called by its Windows driver, by USB
// vendor, product and interface number. Rows marked unverified are assumed from relatives
// of the stick; correct them here when a unit shows otherwise.
struct KnownInterface {
    std::uint16_t vendor;
    std::uint16_t product;
    int interface;
    bool modemClass;
    const char* driverDesc;
};
constexpr KnownInterface kKnownInterfaces[] = {
    // ZTE MF626 in modem mode (the option driver's ZTE_PRODUCT_MF626). Interface 1 is the
    // NMEA/AT port that stays usable while connected; 3 carries PPP; 2 and 4 are no ttys.
    // The three names were seen on the MF622 and MF668: unverified for the MF626.
    {0x19d2, 0x0031, 0, false, "ZTE Diagnostics Interface"},
    {0x19d2, 0x0031, 1, false, "ZTE NMEA Device"},
    {0x19d2, 0x0031, 3, true, "ZTE Proprietary USB Modem"},
    // MF627/MF636/MF637 units that switch to other ids of the family: unverified, the same
    // interface layout as the MF626 is assumed.
    {0x19d2, 0x0037, 0, false, "ZTE Diagnostics Interface"},
    {0x19d2, 0x0037, 1, false, "ZTE NMEA Device"},
    {0x19d2, 0x0037, 3, true, "ZTE Proprietary USB Modem"},
    {0x19d2, 0x0063, 0, false, "ZTE Diagnostics Interface"},
    {0x19d2, 0x0063, 1, false, "ZTE NMEA Device"},
    {0x19d2, 0x0063, 3, true, "ZTE Proprietary USB Modem"},
    {0x19d2, 0x0064, 0, false, "ZTE Diagnostics Interface"},
    {0x19d2, 0x0064, 1, false, "ZTE NMEA Device"},
    {0x19d2, 0x0064, 3, true, "ZTE Proprietary USB Modem"},
    {0x19d2, 0x0066, 0, false, "ZTE Diagnostics Interface"},
    {0x19d2, 0x0066, 1, false, "ZTE NMEA Device"},
    {0x19d2, 0x0066, 3, true, "ZTE Proprietary USB Modem"},
    // Huawei E169/E1550 and relatives: 0 is the PPP modem, 2 the "PC UI" AT port for status,
    // USSD and SMS. Interface 1's name is unverified.
    {0x12d1, 0x1001, 0, true, "HUAWEI Mobile Connect - 3G Modem"},
    {0x12d1, 0x1001, 1, false, "HUAWEI Mobile Connect - 3G Application Interface"},
    {0x12d1, 0x1001, 2, false, "HUAWEI Mobile Connect - 3G PC UI Interface"},
    // Huawei E220/E270, whose older driver names its ports without "3G": unverified.
    {0x12d1, 0x1003, 0, true, "HUAWEI Mobile Connect - Modem"},
    {0x12d1, 0x1003, 1, false, "HUAWEI Mobile Connect - PC UI Interface"},
    // Huawei E1750/E173 kinds: unverified, interface numbers as on the E1550.
    {0x12d1, 0x140c, 0, true, "HUAWEI Mobile Connect - 3G Modem"},
    {0x12d1, 0x140c, 2, false, "HUAWEI Mobile Connect - 3G PC UI Interface"},
    {0x12d1, 0x1436, 0, true, "HUAWEI Mobile Connect - 3G Modem"},
    {0x12d1, 0x1436, 2, false, "HUAWEI Mobile Connect - 3G PC UI Interface"},
};

const KnownInterface* lookUp(std::uint16_t vendor, std::uint16_t product, int interface) {
    for (const KnownInterface& k : kKnownInterfaces)
        if (k.vendor == vendor && k.product == product && k.interface == interface) return &k;
    return nullptr;
}

// A sysfs attribute holding one hexadecimal number and its line end.
std::optional<unsigned long> readHex(const SysfsReader& sys, const fs::path& file) {
    std::optional<std::string> read = sys.text(file);
    if (!read) return std::nullopt;
    std::string& text = *read;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The USB interface a tty belongs to: the nearest directory above the tty's device that
// has an interface number; the USB device with its ids is the one above that.
const KnownInterface* identify(const SysfsReader& sys, const fs::path& ttyEntry) {
    const std::optional<fs::path> device = sys.canonical(ttyEntry / "device");
    if (!device) return nullptr;
    for (fs::path dir = *device; dir.has_relative_path(); dir = dir.parent_path()) {
        const std::optional<unsigned long> interface = readHex(sys, dir / "bInterfaceNumber");
        if (!interface) continue;
        const std::optional<unsigned long> vendor = readHex(sys, dir.parent_path() / "idVendor");
        const std::optional<unsigned long> product = readHex(sys, dir.parent_path() / "idProduct");
        if (!vendor || !product) return nullptr;
        return lookUp(static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product),
                      static_cast<int>(*interface));
    }
    return nullptr;
}

// ttyACM before ttyUSB, and ttyUSB2 before ttyUSB10.
bool ttyOrder(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& s) {
        const std::size_t digits = s.find_first_of("0123456789");
        const std::string stem = s.substr(0, digits);
        const std::string number = digits == std::string::npos ? "" : s.substr(digits);
        return std::make_tuple(stem, number.size(), number);
    };
    return split(a) < split(b);
}

bool isUsbSerialTty(const std::string& name) { return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0; }

// The stable by-id links udev made, each with the file it leads to, read once per scan.
struct StableLink {
    fs::path path;
    std::optional<FileId> file;
};
std::vector<StableLink> stableLinks(const fs::path& byIdFolder) {
    std::vector<StableLink> links;
    for (const fs::directory_entry& entry : FolderEntries(byIdFolder)) links.push_back({entry.path(), fileIdOf(entry.path())});
    return links;
}

// The by-id link that leads to the device, else the device's own path.
fs::path stablePathOf(const std::vector<StableLink>& links, const fs::path& device, const std::optional<FileId>& file) {
    if (file)
        for (const StableLink& link : links)
            if (link.file == file) return link.path;
    return device;
}

} // namespace

std::vector<SysfsDeviceClasses::Interface> SysfsDeviceClasses::scan() const {
    std::vector<std::string> ttys;
    for (std::string& name : sys_->names(paths_.sys / "class" / "tty"))
        if (isUsbSerialTty(name)) ttys.push_back(std::move(name));
    std::sort(ttys.begin(), ttys.end(), ttyOrder);

    std::vector<Interface> found;
    for (const std::string& tty : ttys)
        if (const KnownInterface* known = identify(*sys_, paths_.sys / "class" / "tty" / tty))
            found.push_back({tty, known->modemClass, known->driverDesc, ""});
    if (found.empty()) return found;

    PortsFolder folder(paths_.ports);
    const std::vector<StableLink> byId = stableLinks(paths_.dev / "serial" / "by-id");
    for (Interface& interface : found) {
        const fs::path device = paths_.dev / interface.tty;
        const std::optional<FileId> file = fileIdOf(device);
        interface.comName = folder.assign(file, stablePathOf(byId, device, file)).value_or("");
    }
    return found;
}

std::vector<SysfsDeviceClasses::UsbId> SysfsDeviceClasses::knownSticks() {
    std::vector<UsbId> ids;
    for (const KnownInterface& k : kKnownInterfaces) {
        const auto same = [&k](const UsbId& id) { return id.vendor == k.vendor && id.product == k.product; };
        if (std::none_of(ids.begin(), ids.end(), same)) ids.push_back({k.vendor, k.product});
    }
    return ids;
}

std::vector<DeviceClassesView::Interface> SysfsDeviceClasses::shown(const std::vector<Interface>& found) {
    std::vector<DeviceClassesView::Interface> interfaces;
    for (const Interface& i : found) interfaces.push_back({i.modemClass, i.driverDesc, i.comName});
    return interfaces;
}

std::shared_ptr<DeviceClassesView> SysfsDeviceClasses::view() const {
    return std::make_shared<DeviceClassesView>(
        [paths = paths_, sys = sys_] { return shown(SysfsDeviceClasses(paths, *sys).scan()); });
}

} // namespace korvelin
