#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using sim::SimulatedModem;
using test_support::ModemRig;
using test_support::StickRig;
using test_support::pullOutAroundAClick;
using ::testing::ElementsAre;

// What the stick's three stored messages look like in their balloons: a Russian text in
// UCS-2 from a 12-character number, a plain text, and a plain text with commas from a sender
// whose name comes as UCS-2 hex.
const std::vector<std::string> kStoredBalloons = {
    "От кого:  +79161234567\rТекст:  Баланс пополнен на 100.00 р. Спасибо!",
    "От кого:  Beeline\rТекст:  Welcome to the Beeline network\r\n\r\n",
    "От кого:  Билайн\rТекст:  Balance 95,40 rub, bonus 120 min\r\n\r\n",
};

struct Sms : ::testing::Test {
    StickRig rig;
    TForm1& form = rig.form;
    std::size_t balloonsBefore = 0;

    void SetUp() override {
        rig.startSession();
        ASSERT_TRUE(form.N11.enabled());
        balloonsBefore = rig.balloons.size();
    }
    std::vector<std::string> balloons() const {
        return {rig.balloons.begin() + static_cast<std::ptrdiff_t>(balloonsBefore), rig.balloons.end()};
    }
    // "Прочитать входящие", then the whole reading.
    void read(std::int64_t ms = 40000) {
        form.N11.click();
        rig.loop.runFor(ms);
    }
};

TEST_F(Sms, EachStoredMessageIsShownInTurnAndTheReadOnesAreDeleted) {
    read();
    EXPECT_EQ(balloons(), kStoredBalloons);
    EXPECT_THAT(rig.titles.back(), "SMS");
    EXPECT_TRUE(form.N11.enabled());
    EXPECT_TRUE(form.N12.enabled());
    EXPECT_TRUE(form.Timer4.enabled());
    EXPECT_FALSE(form.Timer6.enabled());

    rig.stick.addSms("+79035556677", "24/03/18,08:00:00+12", "New", false);
    form.CoolTrayIcon1.setIcon(form.Image3.picture()); // busy, as an exchange shows it
    form.N12.click();
    rig.loop.runFor(100);
    EXPECT_EQ(rig.stick.commandLog().back(), "AT+CMGD=1,1");
    EXPECT_EQ(rig.stick.smsCount(), 1u); // only the unread one stays
    EXPECT_EQ(form.CoolTrayIcon1.icon(), "TRAY");
    EXPECT_TRUE(rig.reports.empty());
}

// The same messages, whichever way their replies are cut into chunks.
TEST_F(Sms, RepliesInTwoChunksGiveTheSameMessages) {
    using S = SimulatedModem::SplitAt;
    for (S at : {S::Middle, S::AfterEcho, S::AfterFirstLine}) {
        rig.stick.setSplitReplies(true, 30, at);
        balloonsBefore = rig.balloons.size();
        // Reading marks the messages read; the stick still answers the same texts.
        read();
        EXPECT_EQ(balloons(), kStoredBalloons) << static_cast<int>(at);
    }
}

TEST(SmsTiming, EachMessageIsAskedForAfterThePreviousBalloonsTenSeconds) {
    ModemRig rig;
    rig.form.ComPort.Open();
    rig.modem.answers["AT+CPMS=\"SM\""] = "+CPMS: 3,20,3,20,3,20";
    for (int i = 0; i < 3; ++i)
        rig.modem.answers["AT+CMGR=" + std::to_string(i)] =
            "+CMGR: \"REC UNREAD\",\"+7916123456" + std::to_string(i) + "\",,\"24/03/15,10:21:05+12\"\r\nText";
    rig.form.N11.setEnabled(true);
    rig.form.N11.click();
    rig.loop.runFor(40000);
    std::vector<std::pair<std::int64_t, std::string>> lines;
    for (const auto& l : rig.modem.lines) lines.emplace_back(l.at, l.command);
    EXPECT_THAT(lines, ElementsAre(std::pair<std::int64_t, std::string>{0, "AT+CPMS=\"SM\""},
                                   std::pair<std::int64_t, std::string>{500, "AT+CMGR=0"},
                                   std::pair<std::int64_t, std::string>{11010, "AT+CMGR=1"},
                                   std::pair<std::int64_t, std::string>{21520, "AT+CMGR=2"}));
    EXPECT_EQ(toUtf8(rig.form.CoolTrayIcon1.balloon().text), "От кого:  +79161234562\rТекст:  Text\r\n\r\n");
}

// One stored message, in whatever form the stick gives it, as its balloon shows it.
TEST(SmsReplyForms, ShowSenderAndTextInTextModeAndInPduMode) {
    struct Case {
        const char* reply;
        const char* shown;
    } cases[] = {
        // Short senders are numbers and short codes, never decoded, however hex they look.
        {"+CMGR: \"REC UNREAD\",\"0420\",,\"24/03/15,10:21:05+12\"\r\nHello", "От кого:  0420\rТекст:  Hello\r\n\r\n"},
        {"+CMGR: \"REC UNREAD\",\"0031\",,\"24/03/15,10:21:05+12\"\r\nHello", "От кого:  0031\rТекст:  Hello\r\n\r\n"},
        {"+CMGR: \"REC UNREAD\",\"+7916123456789\",,\"24/03/15,10:21:05+12\"\r\nHello",
         "От кого:  +7916123456789\rТекст:  Hello\r\n\r\n"},
        {"+CMGR: \"REC UNREAD\",\"041C0430043C0430\",,\"24/03/15,10:21:05+12\"\r\n041F04400438043204350442",
         "От кого:  Мама\rТекст:  Привет"},
        // PDU mode. Source: wdoekes/asterisk-chan-dongle issue 9.
        {"+CMGR: 0,,47\r\n07913396050066F1240ED1D365D1397542890000619003815474801ED7309B5E968388EFF2BA3C07A5E7A030E82C2F"
         "87E9A0733D0F0A01",
         "От кого:  SKENSNPD\rТекст:  Walter Doekes is a great guy !"},
    };
    for (const auto& c : cases) {
        ModemRig rig;
        rig.form.ComPort.Open();
        rig.modem.answers["AT+CPMS=\"SM\""] = "+CPMS: 1,20,1,20,1,20";
        rig.modem.answers["AT+CMGR=0"] = c.reply;
        rig.form.N11.setEnabled(true);
        rig.form.N11.click();
        rig.loop.runFor(12000);
        EXPECT_EQ(rig.balloon(), c.shown) << c.reply;
    }
}

// A text with a line "OK" in it, its reply cut in two with the second piece after the usual
// wait: the message is shown whole. Where the cut falls depends on the text's length, so a
// range of lengths is read; at one of them it falls right after that line.
TEST_F(Sms, AMessageWithALineOkInItIsShownWhole) {
    rig.stick.setSplitReplies(true, 60);
    for (std::size_t n = 40; n <= 90; ++n) {
        const std::string body = "Hi\r\nOK\r\n" + std::string(n, 'x');
        rig.stick.clearSms();
        rig.stick.addSms("+79035556677", "24/03/18,08:00:00+12", body, false);
        rig.stick.setLatency(5);
        // The count comes at once; the message's first piece just before the wait ends.
        rig.loop.at(rig.loop.now() + 495, [&] { rig.stick.setLatency(470); });
        balloonsBefore = rig.balloons.size();
        read(13000);
        EXPECT_THAT(balloons(), ElementsAre("От кого:  +79035556677\rТекст:  " + body + "\r\n\r\n")) << n;
    }
}

// A busy SIM that gives the count after the usual half second still has its messages read.
TEST_F(Sms, ACountThatComesLateIsWaitedFor) {
    rig.stick.setLatency(1500);
    read(60000);
    EXPECT_EQ(balloons(), kStoredBalloons);
}

// Messages that do not sit at the lowest indexes (numbered from 1, a deleted one's gap) are all
// shown, and an empty slot shows nothing; the reading ends with the last message.
TEST_F(Sms, MessagesAfterGapsAreShownAndEmptySlotsAreNot) {
    rig.stick.clearSms();
    rig.stick.addSmsAt(1, "+79161234567", "24/03/15,10:21:05+12", "One", false);
    rig.stick.addSmsAt(4, "+79161234567", "24/03/15,10:22:05+12", "Two", false);
    rig.stick.addSmsAt(19, "+79161234567", "24/03/15,10:23:05+12", "Three", false);
    const std::size_t before = rig.stick.commandLog().size();
    read(60000);
    std::vector<std::string> texts;
    for (const std::string& b : balloons()) texts.push_back(b.substr(b.find("Текст:")));
    EXPECT_THAT(texts, ElementsAre("Текст:  One\r\n\r\n", "Текст:  Two\r\n\r\n", "Текст:  Three\r\n\r\n"));
    std::vector<std::string> asked;
    for (const std::string& c : rig.commandsSince(before))
        if (c.starts_with("AT+CMGR=")) asked.push_back(c);
    EXPECT_EQ(asked.size(), 20u); // indexes 0 to 19, each once
    EXPECT_EQ(asked.back(), "AT+CMGR=19");
}

TEST_F(Sms, NoMessagesOrNoCountShowTheNoMessagesBalloonOnce) {
    struct Case {
        std::function<void(StickRig&)> arrange;
    } cases[] = {
        {[](StickRig& r) { r.stick.clearSms(); }},
        // No count came, only a leftover signal reply: it must not give 17 readings.
        {[](StickRig& r) {
             r.stick.setUnanswered("+CPMS", true);
             r.stick.injectUnsolicited(r.loop.now() + 100, "+CSQ: 17,99");
         }},
        // The modem refused: an error line is no count either.
        {[](StickRig& r) { r.stick.setSimState(SimulatedModem::SimState::AskingPin); }},
    };
    for (const auto& c : cases) {
        StickRig rig;
        rig.startSession();
        c.arrange(rig);
        const std::size_t before = rig.stick.commandLog().size();
        const std::size_t shown = rig.balloons.size();
        rig.form.N11.click();
        rig.loop.runFor(5000);
        EXPECT_THAT(rig.commandsSince(before), ElementsAre("AT+CPMS=\"SM\""));
        EXPECT_THAT(std::vector<std::string>(rig.balloons.begin() + static_cast<std::ptrdiff_t>(shown), rig.balloons.end()),
                    ElementsAre("Новых сообщений нет !"));
        EXPECT_FALSE(rig.form.Timer6.enabled());
        EXPECT_TRUE(rig.form.N11.enabled());
        EXPECT_TRUE(rig.form.N12.enabled());
        EXPECT_TRUE(rig.form.Timer4.enabled());
        EXPECT_TRUE(rig.reports.empty());
    }
}

TEST_F(Sms, SendersAreShownAsTheyCameUnlessTheyAreUcs2) {
    rig.stick.clearSms();
    rig.stick.addSms("+791612345678", "24/03/15,10:21:05+12", "13 digits", false);
    rig.stick.addSms("Мама", "24/03/15,10:21:05+12", "Hi, son", false);
    rig.stick.addSms("900", "24/03/15,10:21:05+12", "Code 1234", false);
    read();
    EXPECT_THAT(balloons(), ElementsAre("От кого:  +791612345678\rТекст:  13 digits\r\n\r\n",
                                        "От кого:  Мама\rТекст:  Hi, son\r\n\r\n",
                                        "От кого:  900\rТекст:  Code 1234\r\n\r\n"));
}

// A reply that comes too late is not shown as the next message's, and the operator refresh
// inside a reading neither hands the menu item back nor restarts the signal poll.
TEST_F(Sms, ALateReplyOrARefreshInsideAReadingIsNotShownAsAnotherMessage) {
    const std::int64_t start = rig.loop.now();
    // The first message's reply takes 13.3 s: it lands while the second one is being asked for.
    rig.loop.at(start + 400, [&] { rig.stick.setLatency(13300); });
    rig.loop.at(start + 600, [&] { rig.stick.setLatency(5); });
    // The operator refresh comes in the middle of the reading.
    rig.loop.at(start + 20000, [&] { form.dispatcher.run([&] { form.Timer1Timer(); }); });
    bool handedBack = false;
    for (std::int64_t t = start + 20000; t < start + 32000; t += 100)
        rig.loop.at(t, [&] { handedBack = handedBack || form.N11.enabled() || form.Timer4.enabled(); });
    read();
    EXPECT_THAT(balloons(), ElementsAre("Не удалось прочитать сообщение 1 из 3 !", kStoredBalloons[1],
                                        kStoredBalloons[2]));
    EXPECT_FALSE(handedBack);
    EXPECT_TRUE(form.N11.enabled());
    EXPECT_TRUE(form.Timer4.enabled());
}

TEST_F(Sms, TheProgramAskedToEndLeavesTheReadingInsideTheBalloonsWait) {
    const std::size_t before = rig.stick.commandLog().size();
    rig.loop.at(rig.loop.now() + 2000, [&] { rig.loop.quit(); });
    read();
    EXPECT_THAT(rig.commandsSince(before), ElementsAre("AT+CPMS=\"SM\"", "AT+CMGR=0"));
    EXPECT_THAT(balloons(), ElementsAre(kStoredBalloons[0]));
    EXPECT_FALSE(form.smsReading);
}

// STOP inside a reading ends it: the questions left are not written to the closed port, where
// each would only fail with a report.
TEST_F(Sms, StopInsideAReadingEndsItWithoutAReport) {
    rig.loop.at(rig.loop.now() + 2000, [&] { form.dispatcher.run([&] { form.Button3.click(); }); });
    read();
    EXPECT_THAT(balloons(), ElementsAre(kStoredBalloons[0]));
    EXPECT_TRUE(rig.reports.empty());
    EXPECT_FALSE(form.smsReading || form.Timer6.enabled());
}

// A reading keeps its menu items until it ends, whatever else hands them out meanwhile: a
// re-registration inside it (its STOP ends the reading; its START arms the items' 3 s), the
// items' 3 s after a START landing in a reading begun with the item STOP left usable, or the
// end of a USSD request.
TEST(SmsReadingItems, StayOffUntilTheReadingEnds) {
    struct Case {
        const char* what;
        std::function<void(StickRig&)> read;
    } cases[] = {
        {"a re-registration in the first balloon",
         [](StickRig& rig) {
             rig.loop.at(rig.loop.now() + 2000, [&] { rig.form.dispatcher.run([&] { rig.form.N18.click(); }); });
             rig.form.N11.click();
         }},
        {"the items' 3 s after a new START",
         [](StickRig& rig) {
             rig.form.Button3.click();
             rig.form.Button1.click();
             rig.form.N11.click();
         }},
        {"a USSD answer in the first balloon",
         [](StickRig& rig) {
             rig.loop.at(rig.loop.now() + 2000, [&] { rig.form.N5.click(); });
             rig.form.N11.click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StickRig rig;
        rig.startSession();
        // Where the log stood when the item came back while the reading ran: its own end
        // gives it back last, with no question after it.
        std::optional<std::size_t> handedBackAt;
        rig.form.N11.addObserver([&] {
            if (!handedBackAt && rig.form.N11.enabled() && rig.form.smsReading) handedBackAt = rig.stick.commandLog().size();
        });
        c.read(rig);
        rig.loop.runFor(60000);
        ASSERT_TRUE(handedBackAt);
        for (const std::string& command : rig.commandsSince(*handedBackAt))
            EXPECT_FALSE(command.starts_with("AT+CMGR")) << "asked after the item came back";
        EXPECT_FALSE(rig.form.smsReading);
        EXPECT_TRUE(rig.form.N11.enabled());
        EXPECT_TRUE(rig.form.Button3.visible());
        EXPECT_TRUE(rig.reports.empty());
    }
}

// The stick pulled out during a reading: before the count is asked for, while the first
// message is shown (the next question fails), or in the last one's balloon (a refresh meets
// it). One report, and the reading is over.
TEST(SmsVanishedStick, EndsTheReadingAndTheSessionWithOneReport) {
    for (std::int64_t unpluggedAfter : {-1, 2000, 25000})
        pullOutAroundAClick(unpluggedAfter, &TForm1::N11,
                            [](const TForm1& f) { EXPECT_FALSE(f.smsReading || f.Timer6.enabled()); });
}

} // namespace
} // namespace korvelin
