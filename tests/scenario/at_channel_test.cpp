#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "modem/at_channel.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"
#include "tests/error_text.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::errorText;

TEST(DelayWithMessages, SleepsInTenMillisecondSlicesAndPumpsAfterEach) {
    struct Case {
        std::int32_t ms;
        std::int64_t passes;
    } cases[] = {{0, 1}, {-5, 1}, {10, 2}, {500, 51}, {505, 52}};
    for (const auto& c : cases) {
        sim::SimLoop loop;
        DelayWithMessages(loop, c.ms);
        EXPECT_EQ(loop.pumpCount(), c.passes) << c.ms;
        EXPECT_EQ(loop.sleptMs(), c.passes * 10) << c.ms;
    }
}

TEST(DelayWithMessages, AWaitAcrossTheTickWrapLastsItsNormalLength) {
    sim::SimLoop loop(0xFFFFFF00u); // the 32-bit tick wraps 256 ms into the wait
    DelayWithMessages(loop, 500);
    EXPECT_EQ(loop.now(), 510);
}

TEST(DelayWithMessages, TimersRunInsideTheWait) {
    sim::SimLoop loop;
    int ticks = 0;
    auto timer = loop.createTimer([&] { ++ticks; });
    timer->start(100);
    DelayWithMessages(loop, 1000);
    EXPECT_EQ(ticks, 10);
}

// The reply buffer as the main window keeps it: each receive event replaces it.
struct ChannelFixture : ::testing::Test {
    sim::SimLoop loop;
    sim::SimulatedModem modem;
    sim::SimulatedModem second; // a second stick; it must outlive the device that may hold it open
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice device{bus};
    ComPort port{device};
    std::string buffer;
    int events = 0;

    void SetUp() override {
        bus.attach("COM7", modem);
        port.SetPort("COM7");
        port.OnRxChar = [this](int count) {
            ++events;
            buffer = port.ReadText(count);
        };
    }
};

TEST_F(ChannelFixture, AReplyInTwoChunksLeavesOnlyTheSecond) {
    modem.setSplitReplies(true, 20);
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    DelayWithMessages(loop, 250);
    const std::string whole = "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n";
    EXPECT_EQ(events, 2);
    ASSERT_FALSE(buffer.empty());
    EXPECT_LT(buffer.size(), whole.size());
    EXPECT_EQ(whole.substr(whole.size() - buffer.size()), buffer);
}

TEST_F(ChannelFixture, ChunksThatArriveWhileBusyComeInOneEvent) {
    modem.setSplitReplies(true, 20);
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    loop.sleep(100); // the thread is busy and processes no messages
    loop.processMessages();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(buffer, "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
}

TEST_F(ChannelFixture, AnUnsolicitedLineReplacesTheAnswer) {
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    modem.injectUnsolicited(100, "+CREG: 1");
    DelayWithMessages(loop, 250);
    EXPECT_EQ(buffer, "\r\n+CREG: 1\r\n");
}

TEST_F(ChannelFixture, PortOperationsAndTheirErrors) {
    port.ClearBuffers(true, true); // closed: nothing
    EXPECT_THROW(port.WriteText("AT\r\n"), KorvelinError);
    port.SetPort("COM3");
    EXPECT_EQ(errorText([&] { port.Open(); }), "Unable to open com port (win error code: 2)");
    EXPECT_FALSE(port.Connected());

    port.SetPort("COM7");
    port.Open();
    port.Open(); // already open: nothing
    EXPECT_TRUE(port.Connected());
    EXPECT_FALSE(device.probe("\\\\.\\COM7")); // held by us

    sim::SimSerialDevice other(bus);
    EXPECT_EQ(other.open("COM7"), 5); // exclusive

    modem.unplug();
    EXPECT_EQ(errorText([&] { port.WriteText("AT\r\n"); }), "WriteFile function failed (win error code: 31)");
    port.Close();
    EXPECT_FALSE(port.Connected());
}

TEST_F(ChannelFixture, AReopenedPortGetsWhatIsStillComingButNotWhatCameWhileClosed) {
    modem.setLatency(100);
    modem.setSplitReplies(true, 20);
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    port.Close();
    DelayWithMessages(loop, 300); // the whole reply came while closed: lost
    port.Open();
    DelayWithMessages(loop, 100);
    EXPECT_EQ(events, 0);

    port.WriteText("AT+CSQ\r\n");
    DelayWithMessages(loop, 50);
    port.Close();
    port.Open(); // both halves are still on their way: each comes as its own read
    DelayWithMessages(loop, 200);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(buffer, " 17,99\r\n\r\nOK\r\n"); // the second half
}

TEST_F(ChannelFixture, RenamingAnOpenPortReopensIt) {
    bus.attach("COM8", second);
    port.Open();
    port.SetPort("COM8");
    EXPECT_TRUE(port.Connected());
    EXPECT_FALSE(bus.held("COM7"));
    EXPECT_TRUE(bus.held("COM8"));
    port.Close(); // before this test's modem goes: the fixture's port outlives it
}

// A device that opens but refuses a setting is closed again, and the open names what it refused.
TEST(ComPortOpen, ARefusedSettingIsNamedInTheError) {
    using Stage = SerialDevice::OpenStage;
    const struct {
        Stage refused;
        const char* error;
    } cases[] = {
        {Stage::QueueSizes, "SetupComm function failed (win error code: 31)"},
        {Stage::LineSettings, "SetCommState function failed (win error code: 31)"},
        {Stage::Timeouts, "SetCommTimeouts failed (win error code: 31)"},
    };
    for (const auto& c : cases) {
        test_support::ModemRig rig;
        rig.modem.refusesSetting = c.refused;
        EXPECT_EQ(errorText([&] { rig.form.ComPort.Open(); }), c.error);
        EXPECT_FALSE(rig.form.ComPort.Connected()) << c.error;
        // A port that is not there at all is still the open's own failure.
        rig.modem.ports.clear();
        EXPECT_EQ(errorText([&] { rig.form.ComPort.Open(); }), "Unable to open com port (win error code: 2)");
    }
}

} // namespace
} // namespace korvelin
