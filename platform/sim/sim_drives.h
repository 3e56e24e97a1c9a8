#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace korvelin::sim {

// Scripted drives: each has a type and, when a medium can be read, a volume label. Opening a
// door ejects the medium (the label can no longer be read) and runs the drive's onEject,
// which lets a scenario plug the modem's ports in, as a real stick does after the eject.
class SimDrives : public Drives {
public:
    struct Drive {
        DriveType type = DriveType::CdRom;
        std::optional<std::string> label;
        bool doorOpens = true;
        std::function<void()> onEject;
    };

    // `drive` is the drive string, "F:".
    Drive& add(const std::string& drive, DriveType type, std::optional<std::string> label);
    void remove(const std::string& drive) { drives_.erase(drive); }

    std::uint32_t presentDrives() override;
    DriveType driveType(const std::string& drive) override;
    std::optional<std::string> volumeLabel(const std::string& drive) override;
    bool openDoor(const std::string& drive) override;

    // Every door-open request, in order, whether the door opened or not.
    const std::vector<std::string>& doorRequests() const { return doorRequests_; }

private:
    std::map<std::string, Drive> drives_;
    std::vector<std::string> doorRequests_;
};

} // namespace korvelin::sim
