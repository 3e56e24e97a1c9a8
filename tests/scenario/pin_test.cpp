#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using sim::SimulatedModem;
using test_support::StickRig;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kInitLine = "AT+ZOPRT=5;+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"";

void type(Edit& field, const std::string& keys) {
    for (char key : keys) field.typeKey(key);
}

// A SIM that asks for its PIN, found by the SIM check: the PIN entry is open.
struct LockedSim : StickRig {
    LockedSim() {
        stick.setPinLock(true);
        form.CheckSimState();
    }
};

TEST(PinEntry, ARightOrWrongPinTypedAndEnteredWithEnter) {
    struct Case {
        const char* pin;
        bool autostart;
        const char* balloon;
        bool started;
        bool pukAfter = false; // the SIM asks for its PUK after the PIN, as after a third wrong one
    } cases[] = {
        {"1234", false, "Введите PIN код !", false},
        {"1234", true, "Введите PIN код !", true},
        {"4321", false, "Неверный PIN код !!!", false},
        {"4321", true, "Неверный PIN код !!!", false},
        {"4321", true, "Неверный PIN код !!!", false, true},
    };
    for (const auto& c : cases) {
        LockedSim rig;
        if (c.autostart) rig.autostart.entries["Korvelin"] = "korvelin";
        if (c.pukAfter) rig.stick.setSimState(SimulatedModem::SimState::AskingPuk);
        rig.form.N17.setChecked(true); // the options shown
        ASSERT_TRUE(rig.form.Edit1.enabled());
        const std::size_t before = rig.stick.commandLog().size();
        const std::int64_t pressed = rig.loop.now();
        type(rig.form.Edit1, std::string(c.pin) + "\r");
        const bool right = std::string(c.pin) == "1234";
        SCOPED_TRACE(std::string(c.pin) + (c.autostart ? " autostart" : ""));

        EXPECT_EQ(rig.form.Edit1.text(), c.pin); // Enter adds nothing
        const auto sent = rig.commandsSince(before);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], std::string("AT+CPIN=") + c.pin);
        EXPECT_EQ(sent[1], "AT+CPIN?");
        EXPECT_EQ(rig.stick.simState() == SimulatedModem::SimState::Ready, right);
        EXPECT_EQ(rig.lastBalloon(), c.balloon);
        if (!c.started) { EXPECT_EQ(rig.form.Memo2.text(), right ? "READY" : c.pukAfter ? "SIM PUK" : "SIM PIN"); }
        EXPECT_EQ(rig.form.Button4.enabled(), !right);
        EXPECT_EQ(rig.form.Edit1.enabled(), !right);
        EXPECT_EQ(rig.form.Button6.enabled(), right);
        EXPECT_EQ(rig.form.Edit6.enabled(), right);
        if (right) {
            EXPECT_TRUE(rig.form.Button6.visible());
            EXPECT_FALSE(rig.form.Button7.visible());
        }
        // Started with the system, a right PIN collapses the window and presses START at once.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), kInitLine) == 1, c.started);
        EXPECT_EQ(rig.form.Button3.visible(), c.started);
        if (right && !c.started) { EXPECT_TRUE(rig.form.Button1.enabled()); }
        if (c.started) { EXPECT_EQ(rig.form.Form1.clientHeight(), TForm1::kCompactHeight); }
        EXPECT_EQ(rig.form.N17.checked(), !c.started);
        if (!right) { EXPECT_FALSE(rig.form.Button1.enabled()); }
        EXPECT_GE(rig.loop.now() - pressed, 3500); // 3 s for the PIN, then one state query
        EXPECT_TRUE(rig.reports.empty());
    }
}

TEST(PinEntry, OnlyFourToEightDigitsEverReachTheSim) {
    const char* refused[] = {"", "12", "123456789", "12a4", "1234\"", "1234\r\nAT+CLCK=\"SC\",0,\"1234\""};
    for (const char* text : refused) {
        LockedSim rig;
        const std::size_t before = rig.stick.commandLog().size();
        for (Edit* field : {&rig.form.Edit1, &rig.form.Edit6}) {
            field->setText(text); // pasted, or typed before the filter could see it
            rig.form.Edit6.setEnabled(true);
        }
        rig.form.Button4.click();
        rig.form.Button6.click();
        rig.form.Button7.click();
        EXPECT_TRUE(rig.commandsSince(before).empty()) << text;
        EXPECT_EQ(rig.lastBalloon(), "PIN код — это от 4 до 8 цифр !") << text;
        EXPECT_EQ(rig.stick.pinAttemptsLeft(), 3);
        EXPECT_TRUE(rig.form.Button4.enabled());
    }
}

TEST(PinEntry, TheKeyFiltersTakeDigitsAndBackspaceOnly) {
    StickRig rig;
    for (Edit* field : {&rig.form.Edit1, &rig.form.Edit6}) {
        type(*field, "1a2B*#;\"3 ");
        EXPECT_EQ(field->text(), "123") << field->name();
        type(*field, "\b");
        EXPECT_EQ(field->text(), "12") << field->name();
    }
    EXPECT_TRUE(rig.stick.commandLog().empty()); // Enter in a disabled entry sends nothing
    type(rig.form.Edit1, "\r");
    EXPECT_TRUE(rig.stick.commandLog().empty());
}

// The lock buttons: each switch with the right PIN swaps the buttons; with a wrong one the
// lock stays as it was and the same button comes back.
TEST(PinLock, SwitchingOffAndOnWithTheRightAndTheWrongPin) {
    struct Case {
        bool lockOn;
        const char* pin;
        const char* command;
        const char* balloon;
        bool lockAfter;
    } cases[] = {
        {true, "1234", "AT+CLCK=\"SC\",0,\"1234\"", "PIN код выключен !", false},
        {true, "9999", "AT+CLCK=\"SC\",0,\"9999\"", "Неверный PIN код !!!", true},
        {false, "1234", "AT+CLCK=\"SC\",1,\"1234\"", "PIN код включен !", true},
        {false, "9999", "AT+CLCK=\"SC\",1,\"9999\"", "Неверный PIN код !!!", false},
    };
    for (const auto& c : cases) {
        StickRig rig;
        SCOPED_TRACE(c.command);
        rig.stick.setPinLock(c.lockOn);
        rig.stick.setSimState(SimulatedModem::SimState::Ready);
        rig.startSession();
        Button& pressed = c.lockOn ? rig.form.Button6 : rig.form.Button7;
        Button& offered = c.lockOn ? rig.form.Button7 : rig.form.Button6;
        pressed.setVisible(true);
        offered.setVisible(false);
        type(rig.form.Edit6, c.pin);
        const std::size_t before = rig.stick.commandLog().size();
        const std::int64_t t0 = rig.loop.now();
        pressed.click();
        // The SIM gets 3 s to change its lock before it is asked.
        EXPECT_GE(rig.loop.now() - t0, 3000 + 250);
        EXPECT_LT(rig.loop.now() - t0, 3000 + 2 * 250 + 100);
        const auto sent = rig.commandsSince(before);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], c.command);
        EXPECT_EQ(sent[1], "AT+CLCK=\"SC\",2");
        EXPECT_EQ(rig.stick.pinLock(), c.lockAfter);
        EXPECT_EQ(rig.lastBalloon(), c.balloon);
        const bool took = c.lockAfter != c.lockOn;
        EXPECT_EQ(pressed.visible(), !took);
        EXPECT_EQ(offered.visible(), took);
        EXPECT_TRUE((took ? offered : pressed).enabled());
        EXPECT_TRUE(rig.form.Edit6.enabled());
        EXPECT_TRUE(rig.reports.empty());
    }
}

// A SIM that wants its PUK answers the lock query with an error only: the switch gives up
// after its tries instead of asking for ever, and leaves at once when the program ends.
TEST(PinLock, ALockQueryThatIsNeverAnsweredEnds) {
    StickRig rig;
    rig.startSession();
    rig.stick.setSimState(SimulatedModem::SimState::AskingPuk);
    type(rig.form.Edit6, "1234");
    const std::size_t before = rig.stick.commandLog().size();
    const std::int64_t pressed = rig.loop.now();
    rig.form.Button6.click();
    const auto sent = rig.commandsSince(before);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "AT+CLCK=\"SC\",2"), 40);
    EXPECT_LT(rig.loop.now() - pressed, 15000);
    EXPECT_EQ(rig.lastBalloon(), "SIM карта не отвечает !");
    EXPECT_TRUE(rig.form.Button6.enabled());
    EXPECT_TRUE(rig.form.Edit6.enabled());

    const std::size_t again = rig.stick.commandLog().size();
    rig.loop.at(rig.loop.now() + 1000, [&] { rig.loop.quit(); });
    rig.form.Button6.click();
    const auto whileEnding = rig.commandsSince(again);
    EXPECT_EQ(whileEnding.front(), "AT+CLCK=\"SC\",0,\"1234\"");
    EXPECT_EQ(std::count(whileEnding.begin(), whileEnding.end(), "AT+CLCK=\"SC\",2"), 0); // ended in the wait
}

// The PIN state query is bounded the same way: a SIM that never answers readably.
TEST(PinEntry, AStateQueryThatIsNeverAnsweredEnds) {
    LockedSim rig;
    rig.stick.setUnanswered("+CPIN", true);
    type(rig.form.Edit1, "1234");
    const std::size_t before = rig.stick.commandLog().size();
    rig.form.Button4.click();
    const auto sent = rig.commandsSince(before);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "AT+CPIN?"), 40);
    EXPECT_EQ(rig.lastBalloon(), "SIM карта не отвечает !");
    EXPECT_TRUE(rig.form.Button4.enabled());
    EXPECT_TRUE(rig.form.Edit1.enabled());
    EXPECT_FALSE(rig.form.Button1.enabled());
}

TEST(PinEntry, APortThatCannotBeOpenedChangesNothingAndIsReported) {
    LockedSim rig;
    rig.form.ComPort.Close();
    rig.stick.unplug();
    type(rig.form.Edit1, "1234");
    rig.form.dispatcher.run([&] { rig.form.Button4.click(); });
    EXPECT_THAT(rig.reports, ElementsAre(HasSubstr("Unable to open com port (win error code: 2)")));
    EXPECT_TRUE(rig.form.Button4.enabled());
    EXPECT_TRUE(rig.form.Edit1.enabled());
}

} // namespace
} // namespace korvelin
