#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/device_classes_view.h"
#include "platform/linux/ports_folder.h"
#include "platform/linux/sysfs_reader.h"

namespace korvelin {

// The modem interfaces of the machine's hardware, read from sysfs: every USB serial tty
// (ttyUSB*, ttyACM*) of a known stick, with its Windows driver's description and the COM name
// that links to it in the ports folder, where a missing name is created. view() shows them as
// the registry's device classes.
class SysfsDeviceClasses {
public:
    static constexpr const char* kMountPoint = DeviceClassesView::kMountPoint;
    static constexpr const char* kPortsClass = DeviceClassesView::kPortsClass;
    static constexpr const char* kModemClass = DeviceClassesView::kModemClass;

    struct Paths {
        std::filesystem::path sys = "/sys";
        std::filesystem::path dev = "/dev";
        std::filesystem::path ports = PortsFolder::defaultPath();
    };

    // One serial interface of a known stick, as the view shows it.
    struct Interface {
        std::string tty;        // "ttyUSB1"
        bool modemClass;        // in the Modem class, else in Ports
        std::string driverDesc;
        std::string comName;    // "" when no name could be made
    };

    SysfsDeviceClasses() : SysfsDeviceClasses(Paths{}) {}
    // `sys` reads paths.sys and outlives the object and its views; /dev and the ports folder
    // are always the real ones.
    explicit SysfsDeviceClasses(Paths paths, const SysfsReader& sys = SysfsReader::real())
        : paths_(std::move(paths)), sys_(&sys) {}

    // The known interfaces present now, in the view's order (ttys by name, numbers in
    // numeric order), each with its COM name.
    std::vector<Interface> scan() const;

    // The device classes over scan(), to mount at DeviceClassesView::kMountPoint.
    std::shared_ptr<DeviceClassesView> view() const;
    // What the view shows of the interfaces of one scan.
    static std::vector<DeviceClassesView::Interface> shown(const std::vector<Interface>& found);

    // The USB vendor and product ids of the known sticks in modem mode, each once, in the
    // table's order (the installed udev rule keeps ModemManager off exactly these).
    struct UsbId {
        std::uint16_t vendor;
        std::uint16_t product;
    };
    static std::vector<UsbId> knownSticks();

private:
    Paths paths_;
    const SysfsReader* sys_;
};

} // namespace korvelin
