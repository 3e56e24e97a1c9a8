#include <gtest/gtest.h>

#include <windows.h>

#include "app/form1.h"
#include "app/registry_access.h"
#include "platform/platform.h"
#include "platform/win32/win32_message_loop.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_serial_device.h"

namespace korvelin::win32 {
namespace {

constexpr auto kMachine = RegistryRoot::LocalMachine;
// A copy of the Ports class's layout under a key of the tests' own, so Wine's real class
// keys are left as they are.
constexpr const char* kTestClasses = "SOFTWARE\\KorvelinTests\\Class";
constexpr const char* kPortsClass = "SOFTWARE\\KorvelinTests\\Class\\{4D36E978-E325-11CE-BFC1-08002BE10318}";

void putInterface(Registry& registry, const std::string& number, const char* driverDesc, const char* port) {
    const auto key = registry.openKey(kMachine, std::string(kPortsClass) + "\\" + number, kKeyReadWrite, true);
    ASSERT_NE(key, nullptr);
    writeTextValue(key.get(), "DriverDesc", driverDesc);
    if (port) writeTextValue(key.get(), "AssignedPortForQCDevice", port);
}

// The scan walks the class's numbered subkeys as Windows keeps them and takes the port of the
// modem's AT interface, skipping the stick's other interfaces.
TEST(DeviceClasses, TheScanFindsTheModemInterfaceInTheRealRegistry) {
    Win32Registry registry;
    eraseKeyTree(registry, kMachine, kTestClasses);
    putInterface(registry, "0000", "Communications Port", nullptr);
    putInterface(registry, "0001", "ZTE Diagnostics Interface", "COM4");
    putInterface(registry, "0002", "ZTE NMEA Device", "COM7");

    Win32MessageLoop loop;
    Win32SerialDevice serial(loop);
    Platform platform{loop, serial};
    platform.registry = &registry;
    TForm1 form(platform);
    form.FindDevicePort(kPortsClass, kMachine, "DriverDesc");
    EXPECT_EQ(form.Label1.text(), "ZTE NMEA Device");
    EXPECT_EQ(form.Label4.text(), "COM7");
    eraseKeyTree(registry, kMachine, kTestClasses);
}

} // namespace
} // namespace korvelin::win32
