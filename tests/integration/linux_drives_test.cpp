/*
 * Checks LinuxDrives against real ISO 9660 images made by genisoimage in a temporary tree. The
 * drives come either from image files listed as devices or from CD-ROM block devices found under a
 * fake sysfs folder, and they are lettered from D in order. The tests compare presence masks,
 * drive types and volume labels. The last one plugs these drives into a platform with a simulated
 * loop and serial bus, then drives the form's mode switch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <cstdlib>

#include "app/form1.h"
#include "platform/linux/linux_drives.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"
#include "tests/integration/temp_tree.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using test_support::TempTree;
using DriveType = Drives::DriveType;

// The bit of a drive letter in the presentDrives() mask, with A as bit 0: letter('D') is 1 << 3,
// which is 8.
constexpr std::uint32_t letter(char c) { return 1u << (c - 'A'); }

// An ISO 9660 image with the given volume label, made by genisoimage (with Joliet names
// when asked).
fs::path makeIso(const TempTree& tree, const std::string& name, const std::string& label, bool joliet = false) {
    // Every image is mastered from the same content folder, rewritten on each call, so images
    // differ only by label and by the Joliet choice.
    TempTree::write(tree / "content/autorun.inf", "[autorun]\r\n");
    const fs::path image = tree / name;
    fs::create_directories(image.parent_path());
    const std::string command = "genisoimage -quiet " + std::string(joliet ? "-J " : "") + "-V '" + label + "' -o '" +
                                image.string() + "' '" + (tree / "content").string() + "'";
    // An empty path tells the caller that genisoimage failed or is absent; each test asserts on it
    // before going on.
    if (std::system(command.c_str()) != 0) return {};
    return image;
}

TEST(LinuxDrives, TheVolumeLabelOfAnIsoImage) {
    TempTree tree;
    const fs::path modem = makeIso(tree, "modem.iso", "ZTEMODEM");
    const fs::path beeline = makeIso(tree, "beeline.iso", "Beeline");
    ASSERT_FALSE(modem.empty()) << "genisoimage is needed (scripts/install-deps.sh)";
    TempTree::write(tree / "blank.img", std::string(64 * 1024, '\0'));
    TempTree::write(tree / "short.img", "CD001");

    // Five device paths give drives D to H in order. All five count as present, even the blank,
    // the too-short and the absent one, but only the first two yield a label.
    LinuxDrives drives({.devices = {modem, beeline, tree / "blank.img", tree / "short.img", tree / "absent.img"}});
    EXPECT_EQ(drives.presentDrives(), letter('D') | letter('E') | letter('F') | letter('G') | letter('H'));
    EXPECT_EQ(drives.driveType("D:"), DriveType::CdRom);
    // I: lies past the last listed device, so it has no root.
    EXPECT_EQ(drives.driveType("I:"), DriveType::NoRootDir);
    EXPECT_EQ(drives.volumeLabel("D:"), "ZTEMODEM");
    EXPECT_EQ(drives.volumeLabel("E:"), "Beeline");
    EXPECT_EQ(drives.volumeLabel("F:"), std::nullopt);
    EXPECT_EQ(drives.volumeLabel("G:"), std::nullopt);
    EXPECT_EQ(drives.volumeLabel("H:"), std::nullopt);
    EXPECT_FALSE(drives.openDoor("D:")) << "an image file has no door";
    EXPECT_FALSE(drives.openDoor("Z:"));
}

// Strict mastering tools write the primary label in capitals; the Joliet label keeps its case,
// and it is the one the system reports.
TEST(LinuxDrives, ADiscWithJolietNamesShowsItsJolietLabel) {
    TempTree tree;
    const fs::path modem = makeIso(tree, "modem.iso", "Beeline", true);
    ASSERT_FALSE(modem.empty()) << "genisoimage is needed (scripts/install-deps.sh)";
    {
        std::fstream image(modem, std::ios::in | std::ios::out | std::ios::binary);
        // Sector 16 of 2048 bytes holds the primary volume descriptor, with its label 40 bytes in.
        // Capitals there leave only the Joliet label in mixed case, so the result shows which
        // label is read.
        image.seekp(16 * 2048 + 40);
        image.write("BEELINE", 7);
    }
    LinuxDrives drives({.devices = {modem}});
    EXPECT_EQ(drives.volumeLabel("D:"), "Beeline");
}

TEST(LinuxDrives, CdRomBlockDevicesAreDrivesFromD) {
    TempTree tree;
    // Of these five sysfs entries only sr0 and sr1 become drives, D and E; sda, loop0 and sr30 get
    // no letter.
    for (const char* device : {"sda", "sr0", "sr1", "loop0", "sr30"}) TempTree::write(tree / "sys/block" / device / "size", "0\n");
    // Only sr1 gets a device node holding a medium, so sr0 is a drive with nothing to read a label
    // from.
    const fs::path image = makeIso(tree, "dev/sr1", "ZTEMODEM");
    ASSERT_FALSE(image.empty());

    LinuxDrives drives({.sysBlock = tree / "sys/block", .dev = tree / "dev", .devices = {}});
    EXPECT_EQ(drives.presentDrives(), letter('D') | letter('E'));
    EXPECT_EQ(drives.driveType("E:"), DriveType::CdRom);
    EXPECT_EQ(drives.driveType("F:"), DriveType::NoRootDir);
    EXPECT_EQ(drives.volumeLabel("E:"), "ZTEMODEM");
    EXPECT_EQ(drives.volumeLabel("D:"), std::nullopt) << "no medium";
}

TEST(LinuxDrives, TheModeSwitchFindsTheModemVolumeAndWaitsForThePortEvenWhenTheDoorStaysShut) {
    TempTree tree;
    const fs::path modem = makeIso(tree, "modem.iso", "ZTEMODEM");
    ASSERT_FALSE(modem.empty());
    LinuxDrives drives({.devices = {modem}});
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    Platform platform{loop, serial};
    platform.drives = &drives;
    TForm1 form{platform};

    // The form reads the label through platform.drives, which was set just above.
    EXPECT_EQ(form.ReadVolumeLabel("D:"), "ZTEMODEM");
    // Clicking N1 must still enable Timer5 even though openDoor() fails for an image file.
    form.N1.click();
    EXPECT_TRUE(form.Timer5.enabled());
}

} // namespace
} // namespace korvelin
