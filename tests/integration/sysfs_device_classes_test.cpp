/*
 * Builds a machine's sysfs and /dev as files in a temporary tree, mounts the SysfsDeviceClasses
 * view of it into a SimRegistry under the local-machine root, and checks what that view shows.
 * Machine plugs and unplugs USB interfaces by writing the files and links the kernel and udev
 * would make, then reads the ports and modem class keys back through the registry. Scan puts a
 * main window over the same registry and runs its device scan in its constructor, so its labels
 * show what start-up would pick. The tests cover the COM links made in the ports folder, names
 * kept across replugging, key lookup without regard to case, values written beside the view, and
 * UeventWatch's filter over raw event messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "app/form1.h"
#include "app/registry_access.h"
#include "app/text.h"
#include "platform/linux/sysfs_device_classes.h"
#include "platform/linux/uevent_watch.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "tests/integration/temp_tree.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using test_support::TempTree;
using ::testing::ElementsAre;

// Ends in a backslash so the class names can be appended directly to form kPorts and kModem.
const std::string kClasses = "SYSTEM\\CurrentControlSet\\Control\\Class\\";
const std::string kPorts = kClasses + SysfsDeviceClasses::kPortsClass;
const std::string kModem = kClasses + SysfsDeviceClasses::kModemClass;

// Writes the value in lowercase hex, zero-padded to `digits`, as sysfs id files hold it: hex(0x31,
// 4) gives "0031" and hex(3, 2) gives "03". The 8-byte buffer takes at most seven digits plus the
// terminator; snprintf cuts anything longer.
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// A machine's sysfs and /dev in a temporary folder, laid out as the kernel lays them out:
// /sys/class/tty/ttyUSB1 -> .../usb1/1-1/1-1:1.1/ttyUSB1/tty/ttyUSB1, whose "device" is the
// usb-serial port below the interface.
struct Machine {
    // Declared first because members are built in declaration order and `hardware` takes its three
    // roots (sys, dev, ports folder) from the tree.
    TempTree tree;
    SysfsDeviceClasses hardware{{tree / "sys", tree / "dev", tree / "config/korvelin/ports"}};
    sim::SimRegistry registry;

    // Every registry read in these tests goes through this mount, so the keys are computed from
    // the tree as it stands at each read.
    Machine() { registry.mount(RegistryRoot::LocalMachine, SysfsDeviceClasses::kMountPoint, hardware.view()); }

    fs::path ports() const { return tree / "config/korvelin/ports"; }

    // Lays down one interface of one device. With plug("1-1", …, 1, "ttyUSB1"), the ids go into
    // .../usb1/1-1, the interface folder is 1-1:1.1, and the tty's class folder is
    // 1-1:1.1/ttyUSB1/tty/ttyUSB1.
    void plug(const std::string& usbPath, unsigned vendor, unsigned product, int interface, const std::string& tty,
              const std::string& byId = "") {
        const fs::path device = tree / "sys/devices/pci0000:00/0000:00:1d.0/usb1" / usbPath;
        TempTree::write(device / "idVendor", hex(vendor, 4) + "\n");
        TempTree::write(device / "idProduct", hex(product, 4) + "\n");
        const fs::path interfaceDir = device / (usbPath + ":1." + std::to_string(interface));
        TempTree::write(interfaceDir / "bInterfaceNumber", hex(interface, 2) + "\n");
        const fs::path classDir = interfaceDir / tty / "tty" / tty;
        // From the class folder, "../.." resolves to 1-1:1.1/ttyUSB1, the usb-serial port below
        // the interface, as the kernel's own "device" link does.
        TempTree::link("../..", classDir / "device");
        TempTree::link(classDir, tree / "sys/class/tty" / tty);
        TempTree::write(tree / "dev" / tty, "");
        // Relative to dev/serial/by-id, "../../ttyUSB1" reaches dev/ttyUSB1, the same form that
        // udev gives these links.
        if (!byId.empty()) TempTree::link("../../" + tty, tree / "dev/serial/by-id" / byId);
    }
    // Leaves the sys/devices folders in place; a later plug on the same USB path simply writes
    // them again.
    void unplug(const std::string& tty, const std::string& byId = "") {
        fs::remove(tree / "sys/class/tty" / tty);
        fs::remove(tree / "dev" / tty);
        if (!byId.empty()) fs::remove(tree / "dev/serial/by-id" / byId);
    }
    // Three ttys, numbered on from firstTty, for interfaces 0, 1 and 3: plugZte("1-1", 0, …) gives
    // ttyUSB0, ttyUSB1 and ttyUSB2, with by-id names ending in if00, if01 and if03.
    void plugZte(const std::string& usbPath, int firstTty, const std::string& serial) {
        const int interfaces[] = {0, 1, 3};
        for (int i = 0; i < 3; ++i)
            plug(usbPath, 0x19d2, 0x0031, interfaces[i], "ttyUSB" + std::to_string(firstTty + i),
                 "usb-ZTE_Incorporated_ZTE_CDMA_Technologies_MSM_" + serial + "-if0" +
                     std::to_string(interfaces[i]) + "-port0");
    }

    std::unique_ptr<RegistryKey> open(const std::string& key) {
        return registry.openKey(RegistryRoot::LocalMachine, key, kKeyReadWrite, false);
    }
    // A missing key or value comes back as a marker string, so a failed lookup shows up inside the
    // EXPECT message instead of as a null dereference.
    std::string text(const std::string& key, const std::string& name) {
        const auto k = open(key);
        if (!k) return "<no key>";
        return readTextValue(*k, name).value_or("<no value>");
    }
    std::vector<std::string> subkeys(const std::string& key) {
        const auto k = open(key);
        return k ? subkeyNames(*k) : std::vector<std::string>{"<no key>"};
    }
};

// The device scan of the main window over the view, as start-up runs it.
struct Scan {
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    Platform platform;
    TForm1 form;

    // The scan runs once, here, over the ports class, with DriverDesc as the value to read for
    // each device.
    explicit Scan(Registry& registry) : platform{loop, serial, nullptr, &registry}, form(platform) {
        form.FindDevicePort(kPorts, RegistryRoot::LocalMachine, "DriverDesc");
    }
};

// Interfaces 0 and 1 become subkeys 0000 and 0001 of the ports class, and interface 3 becomes the
// modem class's 0000, attached to COM5. The COM4 link goes to the by-id name of interface 1, not
// to the tty, so it outlives the tty number.
TEST(SysfsDeviceClasses, OneStickGivesItsNmeaPortAStableComName) {
    Machine m;
    m.plugZte("1-1", 0, "P671A2");

    EXPECT_THAT(m.subkeys(kPorts), ElementsAre("0000", "0001"));
    EXPECT_EQ(m.text(kPorts + "\\0000", "DriverDesc"), "ZTE Diagnostics Interface");
    EXPECT_EQ(m.text(kPorts + "\\0001", "DriverDesc"), "ZTE NMEA Device");
    EXPECT_EQ(m.text(kPorts + "\\0001", "AssignedPortForQCDevice"), "COM4");
    EXPECT_EQ(m.text(kModem + "\\0000", "DriverDesc"), "ZTE Proprietary USB Modem");
    EXPECT_EQ(m.text(kModem + "\\0000", "AttachedTo"), "COM5");
    EXPECT_EQ(fs::read_symlink(m.ports() / "COM4"),
              m.tree / "dev/serial/by-id/usb-ZTE_Incorporated_ZTE_CDMA_Technologies_MSM_P671A2-if01-port0");

    Scan scan(m.registry);
    EXPECT_EQ(scan.form.Label1.text(), "ZTE NMEA Device");
    EXPECT_EQ(scan.form.Label4.text(), "COM4");
}

// The second stick adds ports 0002 and 0003 and modem 0001. The form keeps the last port it lists,
// 0003, so its labels show COM8 and a display name that differs from that port's DriverDesc.
TEST(SysfsDeviceClasses, TwoSticksEachGetTheirOwnNamesAndTheLastListedWins) {
    Machine m;
    m.plugZte("1-1", 0, "P671A2");
    m.plug("1-2", 0x12d1, 0x1001, 0, "ttyUSB3");
    m.plug("1-2", 0x12d1, 0x1001, 1, "ttyUSB4");
    m.plug("1-2", 0x12d1, 0x1001, 2, "ttyUSB5");

    EXPECT_THAT(m.subkeys(kPorts), ElementsAre("0000", "0001", "0002", "0003"));
    EXPECT_THAT(m.subkeys(kModem), ElementsAre("0000", "0001"));
    EXPECT_EQ(m.text(kPorts + "\\0003", "DriverDesc"), "HUAWEI Mobile Connect - 3G PC UI Interface");
    EXPECT_EQ(m.text(kModem + "\\0001", "DriverDesc"), "HUAWEI Mobile Connect - 3G Modem");
    EXPECT_EQ(fs::read_symlink(m.ports() / "COM8"), m.tree / "dev/ttyUSB5") << "no by-id link: the tty itself";

    Scan scan(m.registry);
    EXPECT_EQ(scan.form.Label1.text(), "HUAWEI 3G PC UI Interface");
    EXPECT_EQ(scan.form.Label4.text(), "COM8");
}

// Three ttys that must all be passed over: an adapter with unknown ids, interface 2 of a known
// stick, and ttyS0, which has a dev file but no device link. Nothing is listed, the ports folder
// is never created, and the form falls back to its not-found text and an empty port.
TEST(SysfsDeviceClasses, AnUnknownSerialDeviceIsNotListedAndGetsNoName) {
    Machine m;
    m.plug("1-3", 0x067b, 0x2303, 0, "ttyUSB0"); // a USB serial adapter
    m.plug("1-1", 0x19d2, 0x0031, 2, "ttyUSB1");  // an interface of a stick that is no port
    TempTree::write(m.tree / "sys/class/tty/ttyS0/dev", "4:64\n");

    EXPECT_TRUE(m.subkeys(kPorts).empty());
    EXPECT_TRUE(m.subkeys(kModem).empty());
    EXPECT_FALSE(fs::exists(m.ports()));

    Scan scan(m.registry);
    EXPECT_EQ(toUtf8(scan.form.Label1.text()), "Устройство не найдено");
    EXPECT_EQ(scan.form.Label4.text(), "");
}

// The dangling COM3 link still counts as a taken name, so the stick gets COM4. While it is gone,
// another stick takes over subkey 0000 but receives COM5 because COM4 stays reserved for the first
// stick's by-id name. That stick then gets COM4 back on a different USB path and tty.
TEST(SysfsDeviceClasses, ANameSurvivesReplugging) {
    Machine m;
    TempTree::link("/dev/pts/7", m.ports() / "COM3"); // the modem simulator's name, dangling here
    const std::string byId = "usb-ZTE_Incorporated_MSM_P671A2-if01-port0";
    m.plug("1-1", 0x19d2, 0x0031, 1, "ttyUSB1", byId);
    EXPECT_EQ(m.text(kPorts + "\\0000", "AssignedPortForQCDevice"), "COM4");

    m.unplug("ttyUSB1", byId);
    m.plug("1-2", 0x12d1, 0x1003, 1, "ttyUSB2"); // another stick meanwhile
    EXPECT_EQ(m.text(kPorts + "\\0000", "AssignedPortForQCDevice"), "COM5") << "COM4 is kept for the ZTE";
    EXPECT_EQ(m.text(kPorts + "\\0000", "DriverDesc"), "HUAWEI Mobile Connect - PC UI Interface");

    m.unplug("ttyUSB2");
    m.plug("2-1", 0x19d2, 0x0031, 1, "ttyUSB6", byId); // back, on another port and tty
    EXPECT_EQ(m.text(kPorts + "\\0000", "AssignedPortForQCDevice"), "COM4");
}

// Between the kernel's tty and udev's device node, every look at the classes sees a tty with no
// device: it keeps the one name made at the first look.
TEST(SysfsDeviceClasses, ATtyWithoutItsDeviceNodeYetKeepsOneName) {
    // With the /dev node removed, both scans give COM3 and no COM4 link appears: the second look
    // reuses the name instead of taking the next free one.
    Machine m;
    m.plug("1-1", 0x19d2, 0x0031, 1, "ttyUSB1");
    fs::remove(m.tree / "dev/ttyUSB1");
    const auto first = m.hardware.scan();
    const auto second = m.hardware.scan();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].comName, "COM3");
    EXPECT_EQ(second[0].comName, "COM3");
    EXPECT_FALSE(fs::is_symlink(m.ports() / "COM4"));
}

// The lowercase path and value name still reach the ports class, whose subkey is spelled here in
// full.
TEST(SysfsDeviceClasses, KeysMatchWithoutRegardToCaseAndOnlyTheClassesExist) {
    Machine m;
    m.plug("1-1", 0x19d2, 0x0031, 1, "ttyUSB1");
    EXPECT_EQ(m.text("system\\currentcontrolset\\control\\class\\{4d36e978-e325-11ce-bfc1-08002be10318}\\0000",
                     "driverdesc"),
              "ZTE NMEA Device");
    // Only the class tree exists in the view: the root lists SYSTEM alone, and the class key lists
    // the two classes, modem first.
    EXPECT_THAT(m.subkeys(""), ElementsAre("SYSTEM"));
    EXPECT_THAT(m.subkeys("SYSTEM\\CurrentControlSet\\Control\\Class"),
                ElementsAre(SysfsDeviceClasses::kModemClass, SysfsDeviceClasses::kPortsClass));
    EXPECT_EQ(m.text(kPorts, "Class"), "Ports");
    // Each of these is absent: another root folder, an unknown class, a port number past the one
    // plugged, and a key below a device.
    for (const std::string& absent : {std::string("SOFTWARE"), kClasses + "{00000000-0000-0000-0000-000000000000}",
                                      kPorts + "\\0001", kPorts + "\\0000\\More"})
        EXPECT_THAT(m.subkeys(absent), ElementsAre("<no key>")) << absent;
    // The view is mounted under the local-machine root only; the current-user root has no such
    // key.
    EXPECT_EQ(m.registry.openKey(RegistryRoot::CurrentUser, kPorts, kKeyRead, false), nullptr);
}

// The written value is kept next to the computed ones, and reading it back does not hide the
// DriverDesc that the view supplies.
TEST(SysfsDeviceClasses, ValuesWrittenByTheProgramAreKeptBesideTheView) {
    Machine m;
    m.plug("1-1", 0x19d2, 0x0031, 3, "ttyUSB2");
    writeTextValue(m.open(kModem + "\\0000").get(), "UserInit", "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(m.text(kModem + "\\0000", "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(m.text(kModem + "\\0000", "DriverDesc"), "ZTE Proprietary USB Modem");
}

// The machine changes under the running program: a stick plugged in fills the empty port
// field, and the same stick plugged in again, on other ttys, keeps its COM name.
TEST(SysfsDeviceClasses, AStickPluggedInWhileTheProgramRunsIsFoundAndKeepsItsName) {
    // The form starts with an empty port. Each LookForArrivedPort call rescans, and only the first
    // arrival fills Edit8. After the unplug, the field keeps COM4, and the replug on socket 1-4
    // with ttyUSB3–5 keeps the same name and link target.
    Machine m;
    Scan scan(m.registry);
    TForm1& f = scan.form;
    ASSERT_EQ(f.Label4.text(), "");

    m.plugZte("1-1", 0, "P671A2");
    f.LookForArrivedPort();
    EXPECT_EQ(f.Edit8.text(), "COM4");

    const int interfaces[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
        m.unplug("ttyUSB" + std::to_string(i), "usb-ZTE_Incorporated_ZTE_CDMA_Technologies_MSM_P671A2-if0" +
                                                   std::to_string(interfaces[i]) + "-port0");
    f.LookForArrivedPort();
    EXPECT_EQ(f.Edit8.text(), "COM4") << "the field keeps what it took";
    m.plugZte("1-4", 3, "P671A2"); // another socket, other ttys
    f.LookForArrivedPort();
    EXPECT_EQ(f.Label4.text(), "COM4");
    EXPECT_EQ(fs::read_symlink(m.ports() / "COM4"),
              m.tree / "dev/serial/by-id/usb-ZTE_Incorporated_ZTE_CDMA_Technologies_MSM_P671A2-if01-port0");
}

// Messages are raw netlink payloads with NUL-separated fields, so the "s" suffix is needed to keep
// the embedded NULs that a plain char pointer would cut at. The tty and usb subsystems count. net,
// block, a subsystem that only begins with "tty", and an empty message do not count.
TEST(UeventWatch, SerialAndUsbEventsCountOthersDoNot) {
    using namespace std::string_literals;
    struct Case {
        std::string message;
        bool counts;
    } cases[] = {
        {"add@/devices/pci0000:00/usb1/1-1/1-1:1.1/ttyUSB1/tty/ttyUSB1\0ACTION=add\0SUBSYSTEM=tty\0DEVNAME=ttyUSB1\0"s, true},
        {"remove@/devices/pci0000:00/usb1/1-1\0ACTION=remove\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0"s, true},
        // udev's own, after its rules: a binary header, then the same properties.
        {"libudev\0\xfe\xed\xca\xfe\x28\0\0\0ACTION=add\0SUBSYSTEM=tty\0DEVLINKS=/dev/serial/by-id/usb-ZTE\0"s, true},
        {"add@/devices/virtual/net/ppp0\0ACTION=add\0SUBSYSTEM=net\0INTERFACE=ppp0\0"s, false},
        {"change@/devices/pci0000:00/ata1/block/sr0\0ACTION=change\0SUBSYSTEM=block\0DISK_MEDIA_CHANGE=1\0"s, false},
        {"ACTION=add\0SUBSYSTEM=ttyX\0"s, false},
        {""s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(UeventWatch::concernsSerialDevices(c.message), c.counts) << c.message;
}

} // namespace
} // namespace korvelin
