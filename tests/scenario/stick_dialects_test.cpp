// Sticks of other makers as the simulated stick plays them: a port typed by hand learns its
// stick's dialect from the ATI answer, a Huawei's own signal notices and its PDU mode, and the
// USSD codings real sticks use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using Personality = sim::SimulatedModem::Personality;
using test_support::StickRig;
using ::testing::Contains;
using ::testing::ElementsAre;

constexpr const char* kHuaweiPort = "HUAWEI 3G PC UI Interface";

// A port typed by hand: START speaks ZTE, whose first command the stick refuses with the rest
// of the line. Its ATI names the maker; the stick then gets its own start line and is asked
// for operator and network type again, and text mode is read back.
TEST(TypedPort, TheAtiAnswerTellsTheDialectAndTheStickIsSpokenToInIt) {
    for (Personality personality : {Personality::Huawei, Personality::Standard}) {
        SCOPED_TRACE(static_cast<int>(personality));
        StickRig rig;
        rig.stick.setPersonality(personality, 5);
        rig.form.Button1.setEnabled(true);
        rig.startSession();
        const auto sent = rig.commandsSince(0);
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(sent.front().starts_with("AT+ZOPRT=5;")) << "spoken to as a ZTE stick first";
        EXPECT_THAT(sent, Contains("AT+COPS=3,0;+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\""));
        EXPECT_EQ(sent.back(), "AT+CMGF?");
        EXPECT_EQ(rig.form.Label2.text(), "Beeline");
        EXPECT_EQ(rig.form.Label3.text(), "HSDPA");
        // Its messages come in text mode now, as the ZTE stick gives them.
        const std::size_t before = rig.balloons.size();
        rig.form.N11.click();
        rig.loop.runFor(40000);
        ASSERT_GT(rig.balloons.size(), before + 1);
        EXPECT_EQ(rig.balloons[before + 1], "От кого:  Beeline\rТекст:  Welcome to the Beeline network\r\n\r\n");
        EXPECT_TRUE(rig.reports.empty());
    }
}

// A ZTE stick on a typed port hears exactly what it always heard.
TEST(TypedPort, AZteStickHearsNothingMore) {
    StickRig rig;
    rig.stick.setPersonality(Personality::Zte, 5);
    rig.form.Button1.setEnabled(true);
    rig.startSession();
    EXPECT_EQ(rig.stick.commandLog().back(), "ATI");
}

// A Huawei stick left in PDU mode (here set back to it by hand) still shows sender and text.
TEST(HuaweiStick, MessagesInPduModeShowTheirSenderAndText) {
    StickRig rig;
    rig.stick.setPersonality(Personality::Huawei, 2);
    rig.form.Label1.setText(kHuaweiPort);
    rig.form.Button1.setEnabled(true);
    rig.startSession();
    rig.form.ComPort.WriteText("AT+CMGF=0\r\n");
    rig.loop.runFor(500);
    const std::size_t before = rig.balloons.size();
    rig.form.N11.click();
    rig.loop.runFor(40000);
    ASSERT_GT(rig.balloons.size(), before + 1);
    EXPECT_EQ(rig.balloons[before], "От кого:  +79161234567\rТекст:  Баланс пополнен на 100.00 р. Спасибо!");
    EXPECT_EQ(rig.balloons[before + 1], "От кого:  Beeline\rТекст:  Welcome to the Beeline network");
}

// The signal a stick reports of its own accord is shown at once in a session, when its
// dialect has such a notice; otherwise the line changes nothing.
TEST(SignalNotices, AHuaweiSticksRssiIsTheSignal) {
    struct Case {
        const char* port;
        bool session;
        const char* line;
        const char* picture;
    } cases[] = {
        {kHuaweiPort, true, "^RSSI:3", "SIGNAL0"},
        {kHuaweiPort, true, "^RSSI:27", "SIGNAL5"},
        {kHuaweiPort, true, "^RSSI:40", "SIGNAL3"}, // outside the table: the picture stays
        {kHuaweiPort, false, "^RSSI:27", "SIGNAL0"}, // after STOP: the picture STOP left
        {"ZTE NMEA Device", true, "^RSSI:3", "SIGNAL3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.line);
        StickRig rig;
        rig.form.Label1.setText(c.port);
        rig.form.Button1.setEnabled(true);
        rig.startSession();
        ASSERT_EQ(rig.form.Image5.picture(), "SIGNAL3"); // signal 17
        if (!c.session) rig.form.Button3.click();
        rig.stick.injectUnsolicited(rig.loop.now() + 100, c.line);
        rig.loop.runFor(300);
        EXPECT_EQ(rig.form.Image5.picture(), c.picture);
    }
}

// The answers a network sends as a stick passes them on, each shown as its text.
TEST(UssdCodings, EachCodingOfTheSimulatedStickIsShownAsItsText) {
    using Coding = sim::SimulatedModem::UssdCoding;
    struct Case {
        Coding coding;
        MenuItem TForm1::*item;
        const char* code;
        const char* answer; // UTF-8
        const char* shown;
    } cases[] = {
        // Characters the code page lacks show as '?'; Ё, № and the dash are its own.
        {Coding::Ucs2, &TForm1::N5, "*100#", "Баланс: 100 ₽, Ёлка — №5", "Баланс: 100 ?, Ёлка — №5"},
        {Coding::PlainText, nullptr, "*105#", nullptr, "1. Balance\r\n2. Packages\r\n3. Help"},
        {Coding::PackedSeptets, nullptr, "*105#", nullptr, "1. Balance\r\n2. Packages\r\n3. Help"},
        // A Russian answer travels in UCS-2 whatever the stick's way with the default alphabet.
        {Coding::PackedSeptets, &TForm1::N5, "*100#", nullptr, "Баланс: 123.45 р."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        StickRig rig;
        rig.startSession();
        rig.stick.setUssdCoding(c.coding);
        if (c.answer) rig.stick.setUssdAnswer(c.code, c.answer);
        if (c.item) {
            (rig.form.*c.item).click();
        } else {
            rig.form.Edit2.setText(c.code);
            rig.form.Button2.click();
        }
        rig.loop.runFor(3000);
        EXPECT_EQ(rig.lastBalloon(), c.shown);
    }
}

// Messages with the rouble sign and Ё in UCS-2, and a short code whose digits read as a letter
// in UCS-2 ("0420" is Р), from the simulated stick's store.
TEST(SmsShapes, RoubleSignYoAndANumericShortCode) {
    StickRig rig;
    rig.startSession();
    rig.stick.clearSms();
    rig.stick.addSms("+79161234567", "24/03/15,10:21:05+12", "Сдача 10 ₽, Ёж", false);
    rig.stick.addSms("0420", "24/03/15,10:21:05+12", "Code 5", false);
    const std::size_t before = rig.balloons.size();
    rig.form.N11.click();
    rig.loop.runFor(30000);
    EXPECT_THAT(std::vector<std::string>(rig.balloons.begin() + static_cast<std::ptrdiff_t>(before), rig.balloons.end()),
                ElementsAre("От кого:  +79161234567\rТекст:  Сдача 10 ?, Ёж", "От кого:  0420\rТекст:  Code 5\r\n\r\n"));
}

} // namespace
} // namespace korvelin
