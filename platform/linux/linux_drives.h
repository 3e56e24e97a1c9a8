#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace korvelin {

// The CD-ROM drives of the machine as drive letters: /sys/block/srN is drive D: + N
// (sr0 is D:, sr1 is E:, ...), opened as /dev/srN; or, when a list of devices is given
// (image files in tests), its entries in order from D:. Other drives are not listed.
class LinuxDrives : public Drives {
public:
    struct Paths {
        std::filesystem::path sysBlock = "/sys/block";
        std::filesystem::path dev = "/dev";
        std::vector<std::filesystem::path> devices; // when not empty: these, instead of sysfs
    };

    // The desktop's own way to eject a device, tried before the ioctls: true ejected, false
    // refused, nullopt not available (see UDisksEject).
    using DesktopEject = std::function<std::optional<bool>(const std::filesystem::path& device)>;

    LinuxDrives() : LinuxDrives(Paths{}) {}
    explicit LinuxDrives(Paths paths, DesktopEject desktopEject = {})
        : paths_(std::move(paths)), desktopEject_(std::move(desktopEject)) {}

    std::uint32_t presentDrives() override;
    DriveType driveType(const std::string& drive) override;
    // The ISO 9660 volume label of the medium (the primary volume descriptor's volume
    // identifier, trailing blanks dropped).
    std::optional<std::string> volumeLabel(const std::string& drive) override;
    // Ejects the medium: the desktop's way first (it unmounts what the desktop mounted), and
    // where that is not available, unlocks the door and tries CDROMEJECT, else a SCSI START
    // STOP UNIT with the eject bit, which is what switches a ZTE stick out of its CD mode.
    bool openDoor(const std::string& drive) override;

    // The ISO 9660 volume label of an image or device; nullopt when it has no readable
    // primary volume descriptor.
    static std::optional<std::string> readIsoLabel(const std::filesystem::path& device);

private:
    std::optional<std::filesystem::path> deviceOf(const std::string& drive);

    Paths paths_;
    DesktopEject desktopEject_;
};

} // namespace korvelin
