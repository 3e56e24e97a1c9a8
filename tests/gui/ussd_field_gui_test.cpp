// The USSD field in the Qt window: typed keys go through its filter, Enter sends the request
// to the stick, and the hint shows from the mouse's first move over the field. Balloon texts
// as the desktop is given them.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>

#include "app/form1.h"
#include "app/text.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/tray_view.h"
#include "platform/qt/real_clock.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/simulated_modem.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using test_support::application;
using test_support::child;

TEST(UssdFieldGui, EnterSendsTheFilteredCodeAndTheHintWaitsForTheMouse) {
    QApplication& app = application();
    (void)app;
    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimulatedModem stick;
    sim::SimSerialBus bus{clock};
    // The modem is attached as COM3, so opening that port reaches it, and its command log records
    // what the form sends.
    bus.attach("COM3", stick);
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    Platform platform{loop, serial, &desktop};
    TForm1 form{platform};
    form.ComPort.SetPort("COM3");
    form.ComPort.Open();

    Form1View view(form);
    // This client height and page 2 bring the USSD field into view.
    form.Form1.setClientHeight(263);
    form.sPageControl1.setActivePage(2);
    form.Form1.setVisible(true);
    // The field and its button are switched on directly, so the keys can reach the field.
    setEnabled({&form.Edit2, &form.Button2}, true);
    auto* edit = child<QLineEdit>(view, "Edit2");
    ASSERT_TRUE(edit);
    // The hint is not set until the mouse moves over the field; the synthetic move sets it.
    EXPECT_TRUE(edit->toolTip().isEmpty());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &move);
    EXPECT_EQ(edit->toolTip(), QString::fromUtf8("Пример: *100#"));

    const auto press = [edit](int key, const QString& text) { test_support::pressKey(edit, key, text); };
    // The filter drops the 'a' and the ';', so "*1a0;0#" arrives as "*100#".
    for (QChar c : QStringLiteral("*1a0;0#")) press(c.unicode(), QString(c));
    EXPECT_EQ(form.Edit2.text(), "*100#");
    // Enter leaves the text as it is, sends AT+CUSD=1,*100#,15, starts Timer3 and disables the
    // field.
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(form.Edit2.text(), "*100#");
    ASSERT_FALSE(stick.commandLog().empty());
    EXPECT_EQ(stick.commandLog().back(), "AT+CUSD=1,*100#,15");
    EXPECT_TRUE(form.Timer3.enabled());
    EXPECT_FALSE(edit->isEnabled());
    // Timer3 is stopped so that it does not fire after the test ends.
    form.Timer3.setEnabled(false);
}

// A lone \r and \r\n both become \n. With markup on, each <, > and & is escaped, even in an entity
// that is already escaped ("&amp;" becomes "&amp;amp;"); with markup off the text is left as it
// is.
TEST(BalloonBody, LineBreaksAndMarkupAsTheDesktopReadsThem) {
    struct Case {
        const char* text;
        bool markup;
        const char* shown;
    } cases[] = {
        {"От кого:  <b>Acme</b> & Co\rТекст:  a < b\r\n\r\n", false, "От кого:  <b>Acme</b> & Co\nТекст:  a < b\n\n"},
        {"От кого:  <b>Acme</b> & Co\rТекст:  a < b\r\n\r\n", true,
         "От кого:  &lt;b&gt;Acme&lt;/b&gt; &amp; Co\nТекст:  a &lt; b\n\n"},
        {"&amp;", true, "&amp;amp;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(balloonBody(ansi(c.text), c.markup), QString::fromUtf8(c.shown)) << c.text;
}

} // namespace
} // namespace korvelin
