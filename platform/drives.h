#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvelin {

// The machine's drives as the mode switch sees them. A drive is named by its two-character
// drive string, letter and colon ("D:").
class Drives {
public:
    // Numbered as Windows' drive types are.
    enum class DriveType { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

    virtual ~Drives() = default;
    // The drive letters present: bit 0 for A: up to bit 25 for Z:.
    virtual std::uint32_t presentDrives() = 0;
    virtual DriveType driveType(const std::string& drive) = 0;
    // The volume label of the medium in the drive; nullopt when it cannot be read (no
    // medium, no volume, no access).
    virtual std::optional<std::string> volumeLabel(const std::string& drive) = 0;
    // Opens the drive's door, ejecting its medium; false when that failed.
    virtual bool openDoor(const std::string& drive) = 0;
};

} // namespace korvelin
