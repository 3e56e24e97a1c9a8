#pragma once

#include <QDBusConnection>
#include <filesystem>
#include <optional>

namespace korvelin {

// Ejects a CD the way the desktop's own eject does, through UDisks2 on D-Bus, with no root
// needed: the medium's filesystem is unmounted if the desktop mounted it, then its drive is
// ejected. A mounted CD makes the eject ioctls fail, so this goes first.
class UDisksEject {
public:
    // On the system bus, connected at the first eject, not at start-up.
    UDisksEject() = default;
    explicit UDisksEject(QDBusConnection bus) : bus_(std::move(bus)) {}

    // true: unmounted where needed and ejected; false: UDisks2 refused a step; nullopt: no
    // UDisks2 on the bus, or it does not know the device (the caller uses the ioctls then).
    std::optional<bool> eject(const std::filesystem::path& device) const;

private:
    std::optional<QDBusConnection> bus_;
};

} // namespace korvelin
