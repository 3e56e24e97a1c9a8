// The price and balance fields in the Qt view: each typed key is judged by the text and the
// caret (or selection) as the field has them, with the locale's separator.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/form1.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_serial.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using test_support::application;
using test_support::child;

struct AmountFieldGuiTest : ::testing::Test {
    QApplication& app = application();
    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimSerialBus bus{clock};
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    sim::SimLocale locale; // a comma
    Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .locale = &locale};
    TForm1 form{platform};
};

TEST_F(AmountFieldGuiTest, ThePriceFieldJudgesEachKeyByTheCaretAndTheSelection) {
    Form1View view(form);
    form.Form1.setClientHeight(TForm1::kExpandedHeight);
    form.sPageControl1.setActivePage(4);
    form.Form1.setVisible(true);
    auto* edit = child<QLineEdit>(view, "Edit5");
    ASSERT_TRUE(edit);
    const auto type = [edit](const char* keys) {
        for (const char* k = keys; *k; ++k) test_support::pressKey(edit, Qt::Key_unknown, QString(QChar(*k)));
    };
    type("5.123");
    EXPECT_EQ(form.Edit5.text(), "5,12");
    EXPECT_EQ(edit->text(), "5,12");
    edit->setCursorPosition(0);
    type("3");
    EXPECT_EQ(form.Edit5.text(), "35,12");
    edit->setSelection(3, 2); // the two decimals
    type("7");
    EXPECT_EQ(form.Edit5.text(), "35,12");
    edit->selectAll();
    type("7");
    EXPECT_EQ(form.Edit5.text(), "7");
}

} // namespace
} // namespace korvelin
