// START and STOP as the user sees them: the main window's Qt views and the linux realisation
// (Qt message loop, serial ports through a ports folder, the registry file) against the
// simulated stick served on a pty. Real time: START waits its 10 s for the modem.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <thread>

#include "app/form1.h"
#include "platform/linux/ports_folder.h"
#include "tools/pty_modem_server.h"
#include "platform/linux/registry_file.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/pictures.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/sim/sim_desktop.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using namespace test_support;

constexpr const char* kPortName = "COM7";
constexpr const char* kDevicePath = "\\\\.\\COM7";
// START's own waits come to about 13.5 s on a modem that answers at once.
constexpr int kStartBoundMs = 20000;

// The stick on a pty of its own, served by a thread of its own, linked as COM7 in `ports`.
// The modem is set up before serving starts; from then on only the serving thread touches it.
class ServedModem {
public:
    explicit ServedModem(int signal) { modem_.setSignal(signal); }
    ~ServedModem() {
        server_.stop();
        if (serving_.joinable()) serving_.join();
    }
    bool start(const std::string& ports, std::string* error) {
        if (!server_.open(error) || !linkPort(ports, kPortName, server_.slavePath(), error)) return false;
        serving_ = std::thread([this] { server_.serve(); });
        return true;
    }

private:
    sim::SimulatedModem modem_;
    PtyModemServer server_{modem_};
    std::thread serving_;
};

// The registry file as a user writes it by hand: the AT port's name only.
std::string registryWithPort(const QString& folder) {
    std::ofstream(folder.toStdString() + "/registry.reg", std::ios::binary)
        << "Windows Registry Editor Version 5.00\n\n"
        << "[HKEY_CURRENT_USER\\Software\\Korvelin\\StrKey]\n"
        << "\"COM\"=\"" << kPortName << "\"\n";
    return folder.toStdString();
}

QImage imageOf(QWidget* picture) { return qobject_cast<QLabel*>(picture)->pixmap().toImage(); }
QImage pictureImage(const char* name) { return pictureNamed(name).toImage(); }

QString labelText(QWidget& view, const char* name) { return child<QLabel>(view, name)->text(); }

TEST(ModemEndToEnd, StartShowsTheModemsStatusAndStopClearsIt) {
    application();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const std::string ports = config.filePath("ports").toStdString();
    ServedModem stick(23); // four bars
    std::string error;
    ASSERT_TRUE(stick.start(ports, &error)) << error;

    QtMessageLoop loop;
    QtSerialDevice serial(ports);
    FileRegistry registry(registryWithPort(config.path()));
    sim::SimDesktop desktop; // no X11 hotkeys: other GUI tests may hold them meanwhile
    Platform platform{loop, serial, &desktop, &registry};
    TForm1 form(platform);
    Form1View view(form);

    // Started by hand: the stored port is there and the SIM is ready, so START is enabled.
    form.dispatcher.run([&] { form.FormCreate(); });
    ASSERT_EQ(form.Edit8.text(), kPortName);
    form.Form1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));
    auto* start = child<QPushButton>(view, "Button1");
    auto* stop = child<QPushButton>(view, "Button3");
    ASSERT_TRUE(start && stop);
    ASSERT_TRUE(start->isVisible() && start->isEnabled());
    QWidget* signal = child(view, "Image5");
    const QImage noBars = imageOf(signal);
    EXPECT_EQ(noBars, pictureImage("SIGNAL0"));

    // START runs inside the click, pumping messages while it waits. Should it hang, the
    // request to end the program makes it give up, so the test always comes back.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { loop.quit(); });
    watchdog.start(kStartBoundMs);
    QTimer::singleShot(0, start, &QPushButton::click);
    const bool started = waitFor([&] { return stop->isVisible(); }, kStartBoundMs + 1000);
    watchdog.stop();
    ASSERT_FALSE(loop.quitRequested()) << "START did not finish within " << kStartBoundMs << " ms";
    ASSERT_TRUE(started);
    saveArtefact(view, "e2e-started");

    EXPECT_EQ(labelText(view, "Label2"), "Beeline");
    EXPECT_EQ(labelText(view, "Label3"), "HSDPA");
    EXPECT_EQ(form.Image5.picture(), "SIGNAL4");
    EXPECT_EQ(imageOf(signal), pictureImage("SIGNAL4"));
    EXPECT_NE(imageOf(signal), noBars);
    const QString deviceInfo = child<QPlainTextEdit>(view, "mmo1")->toPlainText();
    EXPECT_EQ(deviceInfo.split('\n'), QStringList({"Manufacturer: ZTE INCORPORATED", "Model: MF626",
                                                   "Revision: BD_BLNP673A2V1.0.0B09", "IMEI: 356789012345674",
                                                   "+GCAP: +CGSM,+DS,+ES"}));
    for (const char* lamp : {"Image1", "Image2"}) EXPECT_EQ(imageOf(child(view, lamp)), pictureImage("ON")) << lamp;
    EXPECT_FALSE(start->isVisible());
    EXPECT_FALSE(serial.probe(kDevicePath)); // the session holds the port

    stop->click();
    saveArtefact(view, "e2e-stopped");
    EXPECT_EQ(labelText(view, "Label2"), "");
    EXPECT_EQ(labelText(view, "Label3"), "");
    EXPECT_EQ(form.Image5.picture(), "SIGNAL0");
    EXPECT_EQ(imageOf(signal), noBars);
    for (const char* lamp : {"Image1", "Image2"}) EXPECT_EQ(imageOf(child(view, lamp)), pictureImage("OFF")) << lamp;
    EXPECT_TRUE(start->isVisible());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(view, "mmo1")->toPlainText(), deviceInfo); // STOP leaves the page alone
    EXPECT_TRUE(serial.probe(kDevicePath)); // free again

    form.dispatcher.run([&] { form.FormDestroy(); });
}

} // namespace
} // namespace korvelin
