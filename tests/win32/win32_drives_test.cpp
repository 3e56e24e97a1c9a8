#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/win32_drives.h"

namespace korvelin::win32 {
namespace {

// Only a letter and a colon is a drive: anything more would be taken into the door command.
TEST(Win32Drives, OnlyALetterAndAColonNameADrive) {
    const struct {
        const char* given;
        const char* checked;
    } cases[] = {{"D:", "D:"}, {"d:", "D:"}, {"", ""}, {"D", ""}, {"1:", ""}, {"D:\\", ""},
                 {"D: type waveaudio", ""}, {"D:x", ""}};
    for (const auto& c : cases) EXPECT_EQ(checkedDrive(c.given), c.checked) << c.given;
}

// Wine's prefix has C: (its drive_c folder) and no drive at Y:.
TEST(Win32Drives, WinesDrivesAsWindowsListsThem) {
    Win32Drives drives;
    const std::uint32_t present = drives.presentDrives();
    EXPECT_TRUE(present & (1u << ('C' - 'A')));
    EXPECT_FALSE(present & (1u << ('Y' - 'A')));
    EXPECT_EQ(drives.driveType("C:"), Drives::DriveType::Fixed);
    EXPECT_EQ(drives.driveType("Y:"), Drives::DriveType::NoRootDir);
    EXPECT_EQ(drives.driveType("C:\\Windows"), Drives::DriveType::NoRootDir);
    EXPECT_TRUE(drives.volumeLabel("C:").has_value());
    EXPECT_EQ(drives.volumeLabel("Y:"), std::nullopt);
    // Neither is a CD drive the multimedia interface could open.
    EXPECT_FALSE(drives.openDoor("C:"));
    EXPECT_FALSE(drives.openDoor("Y:"));
    EXPECT_FALSE(drives.openDoor("C: type waveaudio"));
}

} // namespace
} // namespace korvelin::win32
