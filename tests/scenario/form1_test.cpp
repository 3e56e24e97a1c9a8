/*
 * Checks two things on a stick rig's form. Writing a command to the open port makes the form's
 * receive handling replace Memo1's old text with the whole raw reply: the echo, the answer and the
 * final OK. The window's controls also start in their design state.
 */
#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/text.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

struct Form1Fixture : ::testing::Test, test_support::StickRig {};

TEST_F(Form1Fixture, TheReceiveEventReplacesTheReplyBuffer) {
    form.ComPort.SetPort("COM3");
    form.ComPort.Open();
    // The old text must be gone afterwards, so the reply replaces the memo's contents instead of
    // being added to them.
    form.Memo1.setText("old");
    form.ComPort.WriteText("AT+CSQ\r\n");
    DelayWithMessages(loop, 250);
    EXPECT_EQ(form.Memo1.text(), "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
}

TEST_F(Form1Fixture, DesignStateOfTheWindow) {
    EXPECT_EQ(toUtf8(form.Form1.text()), "Korvelin v2.2.3");
    EXPECT_EQ(form.Form1.bounds().width, 256);
    EXPECT_EQ(form.Form1.clientHeight(), 143);
    EXPECT_EQ(form.sPageControl1.activePage(), 1);
    EXPECT_FALSE(form.Button1.enabled());
    EXPECT_FALSE(form.Button3.visible());
    EXPECT_EQ(form.lbl6.text(), "0");
    EXPECT_EQ(form.AdvComboBox1.items.size(), 18u);
    EXPECT_EQ(form.AdvComboBox1.items.front(), "internet");
    EXPECT_TRUE(form.TimerStatus.enabled());
    EXPECT_FALSE(form.N20.visible());
    EXPECT_TRUE(form.N20.enabled());
}

} // namespace
} // namespace korvelin
