#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/memory_registry.h"
#include "platform/linux/ports_folder.h"

namespace korvelin {

// The Ports and Modem device classes, synthesised from sysfs and mounted in the registry at
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class: every USB serial tty (ttyUSB*,
// ttyACM*) of a known stick is a numbered subkey ("0000", "0001", ...) of its class, with the
// interface's "DriverDesc" and its COM name ("AssignedPortForQCDevice" in Ports, "AttachedTo"
// in Modem) from the ports folder, where a missing name is created. Values the program writes
// there (the modem's "UserInit") are kept by the registry file, not here. Paths are relative
// to the mount point and match without regard to case, as the registry's do.
class SysfsDeviceClasses : public RegistryView {
public:
    static constexpr const char* kMountPoint = "SYSTEM\\CurrentControlSet\\Control\\Class";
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

    bool keyExists(const std::string& path) const override;
    std::vector<std::string> subkeyNames(const std::string& path) const override;
    bool value(const std::string& path, const std::string& name, RegistryValue& value) const override;

    // The known interfaces present now, in the view's order (ttys by name, numbers in
    // numeric order), each with its COM name.
    std::vector<Interface> scan() const;


private:
    // The members of the class named by the first part of `path`; nullopt for no such class.
    std::optional<std::vector<Interface>> members(const std::vector<std::string>& parts) const;

    Paths paths_;
};

} // namespace korvelin
