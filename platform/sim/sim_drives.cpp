/*
 * Keeps simulated drives in a map by name; add sets a drive up anew, and of the queries only
 * openDoor changes a drive, taking the medium's label away and running its eject hook.
 */
#include "platform/sim/sim_drives.h"

namespace korvelin::sim {

SimDrives::Drive& SimDrives::add(const std::string& drive, DriveType type, std::optional<std::string> label) {
    Drive& d = drives_[drive];
    d = Drive{type, std::move(label), true, nullptr};
    return d;
}

std::uint32_t SimDrives::presentDrives() {
    std::uint32_t mask = 0;
    for (const auto& [name, drive] : drives_)
        if (name.size() == 2 && name[0] >= 'A' && name[0] <= 'Z') mask |= 1u << (name[0] - 'A');
    return mask;
}

Drives::DriveType SimDrives::driveType(const std::string& drive) {
    const auto it = drives_.find(drive);
    return it == drives_.end() ? DriveType::NoRootDir : it->second.type;
}

std::optional<std::string> SimDrives::volumeLabel(const std::string& drive) {
    const auto it = drives_.find(drive);
    return it == drives_.end() ? std::nullopt : it->second.label;
}

bool SimDrives::openDoor(const std::string& drive) {
    doorRequests_.push_back(drive);
    const auto it = drives_.find(drive);
    // Every request is recorded, refused ones included; only a CD-ROM drive whose door opens
    // succeeds.
    if (it == drives_.end() || it->second.type != DriveType::CdRom || !it->second.doorOpens) return false;
    it->second.label.reset();
    if (it->second.onEject) it->second.onEject();
    return true;
}

} // namespace korvelin::sim
