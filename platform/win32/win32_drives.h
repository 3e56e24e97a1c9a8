#pragma once

#include "platform/drives.h"

namespace korvelin::win32 {

// The machine's drives as Windows lists them; the CD door through the multimedia control
// interface (the "cdaudio" device), which ejects the medium of a drive that has a door and
// switches a stick's CD out, as Explorer's "Eject" does.
class Win32Drives : public Drives {
public:
    std::uint32_t presentDrives() override;
    DriveType driveType(const std::string& drive) override;
    std::optional<std::string> volumeLabel(const std::string& drive) override;
    bool openDoor(const std::string& drive) override;
};

// The drive string "X:" when `drive` is one (a letter and a colon, nothing more), else empty:
// the name goes into a command string and into paths, where anything else would change them.
std::string checkedDrive(const std::string& drive);

} // namespace korvelin::win32
