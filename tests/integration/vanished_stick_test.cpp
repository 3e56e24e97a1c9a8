// The stick pulled out, on the real serial port: the simulated stick on a pty hangs up, as a
// USB tty does when its device goes. Real time, every wait bounded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <thread>

#include "app/form1.h"
#include "platform/linux/ports_folder.h"
#include "tools/pty_modem_server.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_serial_device.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

struct VanishedStick : ::testing::Test {
    QTemporaryDir ports;
    sim::SimulatedModem modem;
    PtyModemServer server{modem};
    std::thread serving;
    QtMessageLoop loop;
    QtSerialDevice serial{ports.path().toStdString()};
    Platform platform{loop, serial};
    TForm1 form{platform};
    std::vector<std::string> reports;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.open(&error)) << error;
        ASSERT_TRUE(linkPort(ports.path().toStdString(), "COM7", server.slavePath(), &error)) << error;
        serving = std::thread([this] { server.serve(); });
        form.dispatcher.setReporter([this](const std::string& text) { reports.push_back(text); });
        form.Edit8.setText("COM7");
        form.ComPort.SetPort("COM7");
    }
    void TearDown() override {
        form.ComPort.Close();
        server.stop();
        if (serving.joinable()) serving.join();
    }
    // The window's click: START runs inside it, pumping messages while it waits (about 14 s).
    void pressStart() {
        form.dispatcher.run([this] { form.Button1.click(); });
    }
    void pumpFor(int ms) { DelayWithMessages(loop, ms); }

    void expectEndedWithOneReport() {
        EXPECT_THAT(reports, ElementsAre(StartsWith("WriteFile function failed")));
        EXPECT_EQ(form.Image1.picture(), "ER");
        EXPECT_TRUE(form.Button1.visible());
        EXPECT_FALSE(form.Button3.visible());
        EXPECT_FALSE(form.Timer1.enabled() || form.Timer4.enabled());
        EXPECT_FALSE(form.ComPort.Connected());
    }
};

TEST_F(VanishedStick, DuringStartsWaitIsReportedOnceAndStartIsUsableAgain) {
    QTimer::singleShot(3000, [this] { server.hangUp(); });
    pressStart();
    pumpFor(2000);
    expectEndedWithOneReport();
}

// The signal refresh, 17 s into the session, meets the vanished stick; nothing more follows.
TEST_F(VanishedStick, InARunningSessionIsReportedOnceAndEndsTheSession) {
    pressStart();
    ASSERT_TRUE(form.Button3.visible()) << "the session did not start";
    ASSERT_TRUE(reports.empty());
    server.hangUp();
    pumpFor(17000 + 2000);
    expectEndedWithOneReport();
}

// Pulled out while a USSD answer is awaited: the request asked again from the menu meets it,
// and the first request's poll ends quietly with the session.
TEST_F(VanishedStick, DuringAUssdWaitIsReportedOnceAndEndsTheSession) {
    pressStart();
    ASSERT_TRUE(form.Button3.visible()) << "the session did not start";
    form.dispatcher.run([this] { form.N5.click(); });
    pumpFor(300); // the answer would come 2 s after the request
    server.hangUp();
    pumpFor(700);
    ASSERT_TRUE(form.N6.enabled()) << "the poll's first tick gives the menu back";
    form.dispatcher.run([this] { form.N6.click(); });
    pumpFor(1500);
    expectEndedWithOneReport();
    EXPECT_FALSE(form.Timer3.enabled());
}

// Pulled out while the first of the stick's three stored messages is shown: the question for
// the next one meets it and the reading ends with the session.
TEST_F(VanishedStick, DuringAnSmsReadingIsReportedOnceAndEndsTheReading) {
    pressStart();
    ASSERT_TRUE(form.Button3.visible()) << "the session did not start";
    pumpFor(3100); // the SMS items come 3 s after START
    QTimer::singleShot(2000, [this] { server.hangUp(); });
    form.dispatcher.run([this] { form.N11.click(); });
    pumpFor(13000);
    expectEndedWithOneReport();
    EXPECT_FALSE(form.smsReading || form.Timer6.enabled());
}

} // namespace
} // namespace korvelin
