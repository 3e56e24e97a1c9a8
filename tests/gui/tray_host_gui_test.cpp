// A desktop without a tray host, on the virtual display: the Qt desktop notices a tray host
// coming and going, and the window is minimised instead of hidden while there is none.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWindow>

#include "app/form1.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/sim/sim_serial.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using test_support::application;
using test_support::waitFor;

TEST(TrayHostGui, WithoutATrayHostTheWindowIsMinimisedAndATrayHostComingAndGoingIsNoticed) {
    QApplication& app = application();
    (void)app;
    // Locally the test is skipped without an X display or trayer, but under CI it fails, so a
    // missing tool cannot pass unnoticed there.
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("trayer").isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << "no X display or no trayer";
        GTEST_SKIP() << "needs an X display and trayer";
    }
    // A tray host that is already running would make the first phase meaningless.
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray host runs on this display already";

    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimSerialBus bus{clock};
    sim::SimSerialDevice serial{bus};
    QTemporaryDir lockFolder;
    QtDesktop desktop(lockFolder.path().toStdString());
    Platform platform{loop, serial, &desktop};
    TForm1 form{platform};
    Form1View view(form);
    int changes = 0;
    // Each change the desktop reports is counted and passed to the form, so the waits below can
    // tell the arrival from the departure.
    desktop.setTrayHostHandler([&] {
        ++changes;
        form.TrayHostChanged();
    });

    EXPECT_FALSE(desktop.trayHostPresent());
    form.Form1.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }));
    // With no tray host, the close command minimises the window and leaves it visible.
    form.dispatcher.run([&] { form.SystemCommandClose(); });
    EXPECT_TRUE(waitFor([&] { return view.isMinimized(); }));
    EXPECT_TRUE(view.isVisible()) << "never hidden while no tray host is there";
    // The window is restored so that the next close starts from a normal, shown window.
    view.showNormal();

    QProcess trayHost;
    trayHost.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24"});
    // The display tells the desktop; the bound is for a loaded machine.
    ASSERT_TRUE(waitFor([&] { return changes == 1; }, 15000));
    EXPECT_TRUE(desktop.trayHostPresent());
    form.dispatcher.run([&] { form.SystemCommandClose(); });
    // Once a tray host is present, closing hides the window.
    EXPECT_TRUE(waitFor([&] { return !view.isVisible(); })) << "the classic close again";

    trayHost.kill();
    trayHost.waitForFinished();
    // Killing trayer must produce the second change, which brings the hidden window back
    // minimised.
    ASSERT_TRUE(waitFor([&] { return changes == 2; }, 15000));
    EXPECT_TRUE(waitFor([&] { return view.isVisible() && view.isMinimized(); }))
        << "the hidden window comes back, minimised, when its tray goes";
}

} // namespace
} // namespace korvelin
