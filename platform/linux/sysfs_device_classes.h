#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "platform/linux/ports_folder.h"

namespace korvelin {

// The Ports and Modem device classes under HKEY_LOCAL_MACHINE, key
// SYSTEM\CurrentControlSet\Control\Class, synthesised from sysfs: every USB serial tty (ttyUSB*, ttyACM*) of a known
// stick is a numbered subkey ("0000", "0001", ...) of its class, with the interface's
// "DriverDesc" and its COM name ("AssignedPortForQCDevice" in Ports, "AttachedTo" in Modem)
// from the ports folder, where a missing name is created. Key paths match without regard
// to case, as the registry's do.
class SysfsDeviceClasses : public DeviceRegistry {
public:
    static constexpr const char* kPortsClass = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
    static constexpr const char* kModemClass = "{4D36E96D-E325-11CE-BFC1-08002BE10318}";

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
    explicit SysfsDeviceClasses(Paths paths) : paths_(std::move(paths)) {}

    std::unique_ptr<DeviceKey> openKey(int root, const std::string& path, std::uint32_t access) override;

    // The known interfaces present now, in the view's order (ttys by name, numbers in
    // numeric order), each with its COM name.
    std::vector<Interface> scan() const;

    // Values the program writes into the view (the dial-up entry's "UserInit" in the Modem
    // class) live in the settings file; this hook hands them back to the view by key path
    // (as opened) and value name. A value it answers wins over the synthesised one.
    using WrittenValues =
        std::function<std::optional<RegistryValue>(const std::string& keyPath, const std::string& name)>;
    void setWrittenValues(WrittenValues lookup) { written_ = std::move(lookup); }

private:
    Paths paths_;
    WrittenValues written_;
};

} // namespace korvelin
