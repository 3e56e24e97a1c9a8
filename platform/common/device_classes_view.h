#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/memory_registry.h"

namespace korvelin {

// The Ports and Modem device classes as a read view, mounted in the registry at
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class: each serial interface of a modem
// is a numbered subkey ("0000", "0001", ...) of its class, with its "DriverDesc" and its COM
// name ("AssignedPortForQCDevice" in Ports, "AttachedTo" in Modem). The interfaces come from
// a source asked at every look (the machine's hardware, or the simulation's), so a stick
// plugged in later shows up. Values the program writes there (the modem's "UserInit") are
// kept by the registry, not here. Paths match without regard to case, as the registry's do.
class DeviceClassesView : public RegistryView {
public:
    static constexpr const char* kMountPoint = "SYSTEM\\CurrentControlSet\\Control\\Class";
    static constexpr const char* kPortsClass = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
    static constexpr const char* kModemClass = "{4D36E96D-E325-11CE-BFC1-08002BE10318}";

    struct Interface {
        bool modemClass;        // in the Modem class, else in Ports
        std::string driverDesc;
        std::string comName;    // "" when it has none
    };
    using Source = std::function<std::vector<Interface>()>;

    explicit DeviceClassesView(Source source) : source_(std::move(source)) {}

    bool keyExists(const std::string& path) const override;
    std::vector<std::string> subkeyNames(const std::string& path) const override;
    bool value(const std::string& path, const std::string& name, RegistryValue& value) const override;

private:
    // The members of the class named by the first part of `path`; nullopt for no such class.
    std::optional<std::vector<Interface>> members(const KeyPath& parts) const;

    Source source_;
};

} // namespace korvelin
