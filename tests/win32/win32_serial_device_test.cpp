#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/win32/win32_message_loop.h"
#include "platform/win32/win32_serial_device.h"
#include "tests/win32/pump.h"

namespace korvelin::win32 {
namespace {

// Two COM ports joined like a null-modem cable: scripts/wine-run.sh links a pair of ptys into
// the Wine prefix when KORVELIN_WINE_COM_PAIR names them, and a third name to /dev/null.
class Win32SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* pair = std::getenv("KORVELIN_WINE_COM_PAIR");
        if (!pair) {
            if (std::getenv("CI")) FAIL() << "no COM port pair (KORVELIN_WINE_COM_PAIR)";
            GTEST_SKIP() << "no COM port pair: run through ctest";
        }
        std::istringstream(pair) >> port >> otherPort >> noLinePort >> vanishingPort;
    }

    std::string received(Win32SerialDevice& device, std::size_t count) {
        std::string got;
        device.setReceiveHandler([&](int waiting) { got += device.read(waiting); });
        pumpUntil(loop, [&] { return got.size() >= count; });
        device.setReceiveHandler(nullptr);
        return got;
    }

    Win32MessageLoop loop;
    std::string port, otherPort, noLinePort, vanishingPort;
    Win32SerialDevice device{loop};
    Win32SerialDevice other{loop};
};

TEST_F(Win32SerialTest, BytesArriveAsReceiveEventsOnlyWhileTheLoopPumps) {
    ASSERT_EQ(device.open(port), 0);
    ASSERT_EQ(other.open(otherPort), 0);
    int events = 0;
    device.setReceiveHandler([&](int) { ++events; });
    ASSERT_EQ(other.write("AT+CSQ\r"), 0);
    loop.sleep(300);
    EXPECT_EQ(events, 0); // nothing runs between pumps
    EXPECT_EQ(received(device, 7), "AT+CSQ\r");

    ASSERT_EQ(device.write("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"), 0);
    EXPECT_EQ(received(other, 21), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
}

// Wine opens a COM port twice where Windows refuses the second open (5): that part only a
// real Windows can show.
TEST_F(Win32SerialTest, PortsAnswerWithTheSystemsErrorNumbers) {
    EXPECT_TRUE(device.probe("\\\\.\\" + port));
    EXPECT_FALSE(device.probe("\\\\.\\COM99"));
    EXPECT_EQ(device.open("COM99"), win_error::kFileNotFound);
    EXPECT_EQ(device.write("AT\r"), win_error::kInvalidHandle);
    EXPECT_EQ(device.purge(true, true), win_error::kInvalidHandle);
    ASSERT_EQ(device.open(port), 0);
    EXPECT_TRUE(device.isOpen());
    device.close();
    EXPECT_FALSE(device.isOpen());
}

// A device that opens but is no serial line refuses the first setting, the driver's queue
// sizes; the open says which and leaves the port closed.
TEST_F(Win32SerialTest, ADeviceThatIsNoSerialLineRefusesItsQueueSizes) {
    ASSERT_FALSE(noLinePort.empty());
    EXPECT_NE(device.open(noLinePort), 0);
    EXPECT_EQ(device.failedOpenStage(), SerialDevice::OpenStage::QueueSizes);
    EXPECT_FALSE(device.isOpen());
}

// What was received is dropped by a purge and by closing; a reopened port starts empty.
TEST_F(Win32SerialTest, PurgeAndCloseDropWhatWasReceived) {
    ASSERT_EQ(device.open(port), 0);
    ASSERT_EQ(other.open(otherPort), 0);
    ASSERT_EQ(other.write("stale"), 0);
    ASSERT_TRUE(pumpUntil(loop, [&] { return device.bytesWaiting() == 5; }));
    EXPECT_EQ(device.purge(true, true), 0);
    EXPECT_EQ(device.bytesWaiting(), 0);

    ASSERT_EQ(other.write("more"), 0);
    ASSERT_TRUE(pumpUntil(loop, [&] { return device.bytesWaiting() == 4; }));
    device.close();
    ASSERT_EQ(device.open(port), 0);
    EXPECT_EQ(device.bytesWaiting(), 0);
    ASSERT_EQ(other.write("OK"), 0);
    EXPECT_EQ(received(device, 2), "OK");
}

// The device goes away under the open port (its far end hangs up once it has taken a byte):
// the failure reaches the program through the loop at once, and every write fails after it.
TEST_F(Win32SerialTest, ALineThatGoesAwayIsToldThroughTheLoopAtOnce) {
    ASSERT_FALSE(vanishingPort.empty());
    int failures = 0;
    device.setLineFailureHandler([&] { ++failures; });
    ASSERT_EQ(device.open(vanishingPort), 0);
    ASSERT_EQ(device.write("x"), 0);
    ASSERT_TRUE(pumpUntil(loop, [&] { return failures > 0; })) << "the failure was not told";
    EXPECT_EQ(failures, 1);
    EXPECT_NE(device.write("AT\r"), 0);
}

} // namespace
} // namespace korvelin::win32
