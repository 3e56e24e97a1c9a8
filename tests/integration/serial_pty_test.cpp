#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "app/dispatch.h"
#include "modem/at_channel.h"
#include "platform/linux/ports_folder.h"
#include "tools/pty_modem_server.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_serial_device.h"
#include "tests/error_text.h"

namespace korvelin {
namespace {

using test_support::errorText;

constexpr const char* kCsqReply = "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n";

// Waits, without processing messages, until the tty's input queue holds bytes (about 3 s).
bool waitForDriverQueue(const std::string& slavePath) {
    const int fd = ::open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    int queued = 0;
    for (int i = 0; i < 300 && queued == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::ioctl(fd, FIONREAD, &queued) != 0) queued = 0;
    }
    ::close(fd);
    return queued > 0;
}

// The real channel (ComPort on QtSerialDevice, DelayWithMessages on QtMessageLoop) against
// the simulated stick served on a pty by a thread of its own. Every wait is bounded.
struct PtyChannel : ::testing::Test {
    QTemporaryDir folder;
    sim::SimulatedModem modem;
    PtyModemServer server{modem};
    std::thread serving;
    QtMessageLoop loop;
    QtSerialDevice device{folder.path().toStdString()};
    ComPort port{device};
    std::string buffer; // the reply buffer: each receive event replaces it
    int events = 0;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        port.OnRxChar = [this](int count) {
            ++events;
            buffer = port.ReadText(count);
        };
        port.SetPort("COM7");
    }
    // The modem is configured before serving starts; from then on only its thread touches it.
    void startServing() {
        std::string error;
        ASSERT_TRUE(server.open(&error)) << error;
        ASSERT_TRUE(linkPort(folder.path().toStdString(), "COM7", server.slavePath(), &error)) << error;
        serving = std::thread([this] { server.serve(); });
    }
    void TearDown() override {
        port.Close();
        server.stop();
        if (serving.joinable()) serving.join();
    }
    // Pumps messages in DelayWithMessages slices until `done` or about 3 s.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 60 && !done(); ++i) DelayWithMessages(loop, 50);
        return done();
    }
};

TEST_F(PtyChannel, WritesAndReceivesThroughTheMessageLoop) {
    startServing();
    port.Open();
    ASSERT_TRUE(port.Connected());
    port.WriteText("AT+CSQ\r\n");
    ASSERT_TRUE(waitFor([&] { return buffer.find("OK\r\n") != std::string::npos; })) << buffer;
    EXPECT_EQ(buffer, kCsqReply);

    // Closed and opened again: the pty still serves.
    port.Close();
    EXPECT_FALSE(port.Connected());
    buffer.clear();
    port.Open();
    port.WriteText("AT+ZPAS?\r\n");
    ASSERT_TRUE(waitFor([&] { return buffer.find("OK\r\n") != std::string::npos; })) << buffer;
    EXPECT_EQ(buffer, "AT+ZPAS?\r\r\n+ZPAS: \"HSDPA\",\"CS_PS\"\r\n\r\nOK\r\n");
}

TEST_F(PtyChannel, ClearBuffersDiscardsWhatHasArrived) {
    startServing();
    port.ClearBuffers(true, true); // closed: nothing
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    // The thread is busy: the reply waits in the driver's queue, no receive event yet.
    ASSERT_TRUE(waitForDriverQueue(server.slavePath()));
    port.ClearBuffers(true, true);
    DelayWithMessages(loop, 200);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(buffer, "");
}

// QSerialPort reads while it waits for a write to leave; what it read is still announced
// from the message loop only, never in the middle of the write.
TEST_F(PtyChannel, AReplyAlreadyQueuedIsAnnouncedAfterTheNextWriteNotInsideIt) {
    startServing();
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    ASSERT_TRUE(waitForDriverQueue(server.slavePath()));
    std::string first;
    port.OnRxChar = [&](int count) {
        ++events;
        if (first.empty()) first = port.ReadText(count);
    };
    port.WriteText("AT\r\n");
    EXPECT_EQ(events, 0);
    ASSERT_TRUE(waitFor([&] { return events > 0; }));
    EXPECT_EQ(first.rfind(kCsqReply, 0), 0u) << first;
}

TEST_F(PtyChannel, TheOpenIsExclusive) {
    startServing();
    const std::string devicePath = "\\\\.\\COM7";
    EXPECT_TRUE(device.probe(devicePath));
    port.Open();
    EXPECT_FALSE(device.probe(devicePath)); // held by us, as the port test relies on
    EXPECT_TRUE(device.present(devicePath)) << "held, but there";

    QtSerialDevice otherDevice(folder.path().toStdString());
    ComPort other(otherDevice);
    other.SetPort("com7"); // port names match regardless of case
    EXPECT_EQ(errorText([&] { other.Open(); }), "Unable to open com port (win error code: 5)");
    EXPECT_FALSE(other.Connected());

    port.Close();
    EXPECT_TRUE(device.probe(devicePath));
    EXPECT_NO_THROW(other.Open());
    other.Close();
}

TEST_F(PtyChannel, PortsThatDoNotExist) {
    startServing();
    const std::string dir = folder.path().toStdString();
    std::filesystem::create_symlink(dir + "/nowhere", dir + "/COM4");
    for (const char* name : {"COM3", "COM4", "../COM7", ""}) {
        port.SetPort(name);
        EXPECT_EQ(errorText([&] { port.Open(); }), "Unable to open com port (win error code: 2)") << name;
        EXPECT_FALSE(device.probe(std::string("\\\\.\\") + name)) << name;
        EXPECT_FALSE(device.present(std::string("\\\\.\\") + name)) << name;
    }
    EXPECT_FALSE(device.probe("\\\\.\\COM7" + std::string(80, '7'))); // too long for the test
}

TEST_F(PtyChannel, TheMasterClosingMidExchangeFailsTheNextWrite) {
    modem.setLatency(1000); // the answer is still on its way when the stick goes
    startServing();
    port.Open();
    port.WriteText("AT+CSQ\r\n");
    DelayWithMessages(loop, 50);
    server.hangUp();
    serving.join();
    DelayWithMessages(loop, 100); // the dead line's events, if any, come and go
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(errorText([&] { port.WriteText("AT+CSQ\r\n"); }), "WriteFile function failed (win error code: 31)");
    EXPECT_EQ(errorText([&] { port.ClearBuffers(true, true); }), "PurgeComm function failed (win error code: 31)");
    EXPECT_EQ(events, 0);
    port.Close();
    EXPECT_FALSE(port.Connected());
}

// A device that opens but is no serial line refuses the line settings, and says so.
TEST(QtSerialOpen, ADeviceThatIsNoSerialLineRefusesTheLineSettings) {
    QTemporaryDir folder;
    std::string error;
    ASSERT_TRUE(linkPort(folder.path().toStdString(), "COM6", "/dev/null", &error)) << error;
    QtSerialDevice device(folder.path().toStdString());
    ComPort port(device);
    port.SetPort("COM6");
    EXPECT_EQ(errorText([&] { port.Open(); }), "SetCommState function failed (win error code: 31)");
    EXPECT_FALSE(port.Connected());
}

#ifdef KORVELIN_MODEM_SIM
// The tool as a user runs it: prints its pty, links COM9, answers, and cleans up on SIGTERM.
TEST(ModemSimTool, ServesCom9AndRemovesItsLinkOnSigterm) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    tool.setProcessEnvironment(environment);
    tool.start(KORVELIN_MODEM_SIM, {"--port", "COM9"});
    ASSERT_TRUE(tool.waitForStarted(5000));
    ASSERT_TRUE(tool.waitForReadyRead(5000));
    const std::string slave = tool.readLine().trimmed().toStdString();
    EXPECT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;

    const std::string ports = config.path().toStdString() + "/korvelin/ports";
    EXPECT_EQ(resolvePort(ports, "COM9"), slave);

    QtMessageLoop loop;
    QtSerialDevice device(ports);
    ComPort port(device);
    std::string buffer;
    port.OnRxChar = [&](int count) { buffer = port.ReadText(count); };
    port.SetPort("COM9");
    port.Open();
    port.WriteText("AT+CSQ\r");
    for (int i = 0; i < 60 && buffer.find("OK\r\n") == std::string::npos; ++i) DelayWithMessages(loop, 50);
    EXPECT_EQ(buffer, kCsqReply);
    port.Close();

    tool.terminate(); // SIGTERM
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(QString::fromStdString(ports + "/COM9")).isSymLink());
}

TEST(ModemSimTool, RefusesBadOptionsWithItsUsage) {
    for (const QStringList& args : {QStringList{}, QStringList{"--port"}, QStringList{"--port", "../x"},
                                    QStringList{"--port", "COM9", "--pin", "12a4"}, QStringList{"--bogus"}}) {
        QProcess tool;
        tool.start(KORVELIN_MODEM_SIM, args);
        ASSERT_TRUE(tool.waitForFinished(5000));
        EXPECT_EQ(tool.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(tool.readAllStandardError().contains("Usage: korvelin-modem-sim"));
    }
}
#endif

} // namespace
} // namespace korvelin
