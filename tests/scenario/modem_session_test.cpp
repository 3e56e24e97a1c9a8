#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modem/at_exchange.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::ModemRig;
using test_support::expectSessionEndedByAVanishedStick;
using ::testing::ElementsAre;

// The part of START's initialisation line that follows the optional network-mode part; it is the
// same for every stored mode.
const std::string kInitTail = "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"";
using Sent = std::pair<std::int64_t, std::string>;

// The stored "Network" setting picks the mode part and the marked item. "AUTO" and a missing
// setting both send no mode part and mark N10; "LTE" also sends no mode part and marks none of the
// three items.
TEST(Start, TheInitialisationLineCarriesTheStoredNetworkModeAndMarksItsItem) {
    struct Case {
        const char* stored; // nullptr: nothing stored
        std::string modePart;
        MenuItem TForm1::*marked;
    } cases[] = {
        {"AUTO", "", &TForm1::N10},
        {nullptr, "", &TForm1::N10},
        {"GPRS", "+ZSNT=1,0,0;", &TForm1::N8},
        {"3G", "+ZSNT=2,0,0;", &TForm1::N9},
        {"LTE", "", nullptr},
    };
    for (const Case& c : cases) {
        ModemRig rig;
        if (c.stored) rig.storeSetting("Network", c.stored);
        rig.form.Button1.click();
        // START's line is the first thing written, so it is compared with the start of `written`,
        // including its "\r\n" ending.
        const std::string line = "AT+ZOPRT=5;" + c.modePart + kInitTail + "\r\n";
        EXPECT_EQ(rig.modem.written.substr(0, line.size()), line) << (c.stored ? c.stored : "missing");
        for (MenuItem TForm1::*item : {&TForm1::N10, &TForm1::N8, &TForm1::N9})
            EXPECT_EQ((rig.form.*item).checked(), item == c.marked) << (rig.form.*item).name();
    }
}

// START marks the item for the stored mode and clears N10, but leaves N8's earlier mark in place.
TEST(Start, OnlyTheMatchingModeItemIsMarkedTheOthersKeepTheirMarks) {
    ModemRig rig;
    rig.form.N8.setChecked(true);
    rig.storeSetting("Network", "3G");
    rig.form.Button1.click();
    EXPECT_TRUE(rig.form.N8.checked());
    EXPECT_TRUE(rig.form.N9.checked());
    EXPECT_FALSE(rig.form.N10.checked());
}

TEST(Start, ReadsTheStatusAtItsTimesAndStartsTheSession) {
    ModemRig rig;
    TForm1& f = rig.form;
    f.Button1.click();

    // Pairs each command with the virtual time it was written at. For example, ZDON? comes at
    // 10010 + 260 + 1010 = 11280.
    std::vector<Sent> sent;
    for (const auto& l : rig.modem.lines) sent.emplace_back(l.at, l.command);
    // 10 s after the initialisation line; each query's wait is 250 ms plus the last 10 ms
    // pass, and 1 s (plus 10 ms) between the queries.
    EXPECT_THAT(sent, ElementsAre(Sent{0, "AT+ZOPRT=5;" + kInitTail}, Sent{10010, "AT+CSQ"},
                                  Sent{11280, "AT+ZDON?"}, Sent{12550, "AT+ZPAS?"}, Sent{13820, "ATI"}));
    // Only START's clicked sequence has run so far: ATI at 13820 plus its 260 ms query gives
    // 14080.
    EXPECT_EQ(rig.loop.now(), 14080);

    EXPECT_EQ(f.Image1.picture(), "ON");
    EXPECT_EQ(f.Image2.picture(), "ON");
    EXPECT_EQ(f.Image5.picture(), "SIGNAL3");
    EXPECT_EQ(f.Label2.text(), "Beeline");
    EXPECT_EQ(f.Label3.text(), "GPRS/EDGE");
    EXPECT_EQ(f.mmo1.text(), "Manufacturer: ZTE INCORPORATED\r\nModel: MF626\r\nRevision: BD_MF626V1.0.0B05\r\n"
                             "IMEI: 351234567890123\r\n+GCAP: +CGSM,+DS,+ES");
    EXPECT_FALSE(f.Button1.visible());
    EXPECT_TRUE(f.Button3.visible());
    EXPECT_FALSE(f.Edit8.enabled());
    for (Control* c : std::initializer_list<Control*>{&f.N5, &f.N6, &f.N8, &f.N9, &f.N10, &f.Button2, &f.Edit2,
                                                      &f.Button6, &f.Button7, &f.Edit6})
        EXPECT_TRUE(c->enabled()) << c->name();
    EXPECT_FALSE(f.Button4.enabled());
    EXPECT_FALSE(f.Edit1.enabled());
    EXPECT_TRUE(f.Timer1.enabled());
    EXPECT_TRUE(f.Timer4.enabled());
    EXPECT_FALSE(f.N11.enabled());
    EXPECT_TRUE(rig.reports.empty());

    // The clock reaches 17080, and the SMS items are enabled by then.
    rig.loop.runFor(3000); // the SMS items come once, 3 s after START
    EXPECT_TRUE(f.N11.enabled());
    EXPECT_TRUE(f.N12.enabled());
    EXPECT_FALSE(f.Timer7.enabled());

    // The signal refresh writes AT+CSQ at 14080 + 17000 = 31080. At 31079 the old picture still
    // shows, and by 31340 (31080 + 260) the new level of 27 shows.
    rig.modem.answers["AT+CSQ"] = "+CSQ: 27,99"; // the signal refresh, 17 s after START
    rig.loop.runFor(14000 - 1);
    EXPECT_EQ(f.Image5.picture(), "SIGNAL3");
    rig.loop.runFor(1 + 260);
    EXPECT_EQ(f.Image5.picture(), "SIGNAL5");
}

// Among these cases, levels 0 to 4 and 99 give SIGNAL0 and 25 to 31 give SIGNAL5. The values 32,
// 98, 100 and -1 leave the earlier picture as it was.
TEST(QuerySignal, TheLevelPictureTable) {
    struct Case {
        const char* answer;
        const char* picture; // the picture shown before is SIGNAL3
    } cases[] = {
        {"+CSQ: 99,99", "SIGNAL0"},  {"+CSQ: 31,99", "SIGNAL5"}, {"+CSQ: 4,99", "SIGNAL0"},
        {"+CSQ: 5,99", "SIGNAL1"},   {"+CSQ: 0,99", "SIGNAL0"},  {"+CSQ: 14,99", "SIGNAL2"},
        {"+CSQ: 24,99", "SIGNAL4"},  {"+CSQ: 25,99", "SIGNAL5"}, {"+CSQ: 32,99", "SIGNAL3"},
        {"+CSQ: 98,99", "SIGNAL3"},  {"+CSQ: 100,99", "SIGNAL3"}, {"+CSQ: -1,99", "SIGNAL3"},
    };
    ModemRig rig;
    // Opens COM5 without START, so that QuerySignal can be called directly.
    rig.form.ComPort.Open();
    for (const Case& c : cases) {
        rig.form.Image5.setPicture("SIGNAL3");
        rig.modem.answers["AT+CSQ"] = c.answer;
        EXPECT_TRUE(rig.form.QuerySignal());
        EXPECT_EQ(rig.form.Image5.picture(), c.picture) << c.answer;
    }
    // Twelve cases and twelve commands: each answer was taken on its first try.
    EXPECT_EQ(rig.modem.count("AT+CSQ"), 12);
}

TEST(QuerySignal, AnAnswerThatIsNoNumberIsAskedAgain) {
    ModemRig rig;
    rig.form.ComPort.Open();
    int asked = 0;
    // The first two answers have no number before the comma, and the third answers level 5.
    rig.modem.answerFor = [&](const std::string&) { return ++asked < 3 ? "+CSQ: ,99" : "+CSQ: 5,99"; };
    EXPECT_TRUE(rig.form.QuerySignal());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(rig.form.Image5.picture(), "SIGNAL1");
    // Three tries of 260 ms each, starting at time 0.
    EXPECT_EQ(rig.loop.now(), 3 * 260);
}

// A modem that answers the operator or network-type query only with ERROR: five tries of
// 260 ms each, then "-----".
TEST(Start, FiveShortAnswersShowDashesAfterFiveTries) {
    // An ERROR answer comes without "OK", and each try still takes its full 260 ms.
    struct Case {
        const char* command;
        Label TForm1::*label;
    } cases[] = {{"AT+ZDON?", &TForm1::Label2}, {"AT+ZPAS?", &TForm1::Label3}};
    for (const Case& c : cases) {
        ModemRig rig;
        rig.modem.answers[c.command] = "ERROR";
        std::int64_t shownAt = -1;
        Label& label = rig.form.*c.label;
        label.addObserver([&] {
            if (label.text() == "-----") shownAt = rig.loop.now();
        });
        rig.form.Button1.click();
        ASSERT_EQ(rig.modem.count(c.command), 5) << c.command;
        std::int64_t firstTry = 0;
        for (const auto& l : rig.modem.lines)
            if (l.command == c.command) {
                firstTry = l.at;
                break;
            }
        // Five tries of 260 ms each put the dashes 1300 ms after the first try.
        EXPECT_EQ(shownAt, firstTry + 1300) << c.command;
        EXPECT_EQ(label.text(), "-----");
        EXPECT_TRUE(rig.form.Button3.visible()) << "the session goes on";
    }
}

// ScriptedModem opens only names listed in `ports`, and COM9 is not one of them, so the open
// returns 2.
TEST(Start, APortThatCannotBeOpenedLightsTheErrorLampsAndShowsStartsOwnBalloon) {
    // Either the port does not exist, or the port open under another name cannot be
    // reopened under the name now in the field.
    for (bool heldBefore : {false, true}) {
        ModemRig rig;
        // With heldBefore, COM5 is already open when the field changes to COM9.
        if (heldBefore) rig.form.ComPort.Open();
        rig.form.Edit8.setText("COM9");
        rig.form.Button1.click();
        EXPECT_EQ(rig.form.Image1.picture(), "ER");
        EXPECT_EQ(rig.form.Image2.picture(), "ER");
        EXPECT_EQ(rig.balloon(), "Не могу открыть и записать в порт !");
        EXPECT_EQ(rig.form.CoolTrayIcon1.balloon().title, "");
        EXPECT_TRUE(rig.reports.empty()) << "the open's own error is not shown";
        EXPECT_FALSE(rig.form.ComPort.Connected());
        EXPECT_TRUE(rig.form.Button1.visible());
        EXPECT_TRUE(rig.form.Edit8.enabled());
        EXPECT_FALSE(rig.form.Timer1.enabled());
        // Nothing is written once the open fails.
        EXPECT_TRUE(rig.modem.written.empty());
    }
}

// Each test starts from a running session: START ends at 14080, and the operator refresh ticks one
// minute later, at 74080.
struct Session : ModemRig, ::testing::Test {
    Session() {
        form.Button1.click(); // the session runs from 14080 ms; the refresh ticks at 74080
    }
    // Stops at 74079, one millisecond before the operator refresh's tick.
    void runToJustBeforeOperatorRefresh() { loop.runFor(74080 - 1 - loop.now()); }
};

TEST_F(Session, TheOperatorRefreshShowsTheBusyIconWhileItTalksToTheModem) {
    std::vector<Sent> icons;
    form.CoolTrayIcon1.addObserver([&] { icons.emplace_back(loop.now(), form.CoolTrayIcon1.icon()); });
    bool offDuringTheWait = false;
    // Halfway through the refresh's wait, the menu items and the signal timer should be off.
    loop.at(74080 + 200, [&] { offDuringTheWait = !form.N5.enabled() && !form.N11.enabled() && !form.Timer4.enabled(); });
    loop.runFor(74080 + 510 - loop.now());
    EXPECT_EQ(modem.lines.back().command, "AT+ZOPERTE=\"beeline\"");
    EXPECT_EQ(modem.lines.back().at, 74080);
    // The operator refresh purges once, and it is the only purge since the rig was created.
    EXPECT_EQ(modem.purges, 1);
    EXPECT_TRUE(offDuringTheWait);
    // The busy icon lasts 510 ms, from 74080 to 74590.
    EXPECT_THAT(icons, ElementsAre(Sent{74080, "TRAYBUSY"}, Sent{74590, "TRAY"}));
    for (Control* c : std::initializer_list<Control*>{&form.N5, &form.N6, &form.N11})
        EXPECT_TRUE(c->enabled()) << c->name();
    EXPECT_TRUE(form.Timer4.enabled());
}

// Pulled out while the session runs: whichever refresh meets it first reports it once, and the
// session ends; minutes later there is still that one report. Plugged back in, START works.
TEST(VanishedStick, EndsTheRunningSessionWithOneReport) {
    // At 74079 the operator refresh at 74080 meets the unplugged port first, and its purge fails.
    // At 31079 the signal refresh at 31080 meets it first, through the write.
    struct Case {
        std::int64_t unpluggedAt;
        const char* report;
    } cases[] = {
        {74079, "PurgeComm function failed (win error code: 31)"}, // the operator refresh first
        {31079, "WriteFile function failed (win error code: 31)"}, // a signal refresh first
    };
    for (const Case& c : cases) {
        ModemRig rig;
        rig.form.Button1.click();
        rig.loop.runFor(c.unpluggedAt - rig.loop.now());
        // Setting `unplugged` directly gives no line-failure notice, so only the next write or
        // purge finds out.
        rig.modem.unplugged = true;
        rig.loop.runFor(5 * 60000);
        EXPECT_THAT(rig.reports, ElementsAre(c.report)) << c.unpluggedAt;
        expectSessionEndedByAVanishedStick(rig.form);

        // With the stick back, a fresh START succeeds and nothing more is reported.
        rig.modem.unplugged = false;
        rig.form.Button1.click();
        EXPECT_TRUE(rig.form.Button3.visible());
        EXPECT_EQ(rig.form.Image1.picture(), "ON");
        EXPECT_EQ(rig.reports.size(), 1u);
    }
}

// A day of a running session: every refresh on time, nothing reported, and nothing that piles
// up (scheduled messages, the reply buffer).
TEST(LongSession, ADayOfRefreshesLeavesNothingBehind) {
    ModemRig rig;
    rig.form.Button1.click();
    rig.loop.runFor(3600000);
    // Scheduled messages are counted after an hour, so that the next 23 hours can be checked for
    // growth.
    const std::size_t pendingAfterAnHour = rig.loop.pending();
    const int signalsAfterAnHour = rig.modem.count("AT+CSQ");
    rig.loop.runFor(23 * 3600000LL);
    EXPECT_TRUE(rig.reports.empty());
    EXPECT_TRUE(rig.form.Button3.visible());
    EXPECT_LE(rig.loop.pending(), pendingAfterAnHour);
    // The reply buffer stays at 64 bytes or less across the day.
    EXPECT_LE(rig.form.Memo1.text().size(), 64u);
    // One operator refresh a minute; it restarts the 17 s signal refresh, which gets three in.
    EXPECT_EQ(rig.modem.count("AT+CSQ") - signalsAfterAnHour, 23 * 60 * 3);
    // Over 24 hours there is one operator refresh each minute; the ±2 allows for the hour
    // boundaries.
    EXPECT_NEAR(rig.modem.count("AT+ZOPERTE=\"beeline\""), 24 * 60, 2);
}

// Pulled out where the port tells it at once: between two refreshes the session ends with its
// one report then; inside START's wait the first query meets it, and still reports it once.
TEST(VanishedStick, WhereThePortTellsItTheSessionEndsAtOnceWithOneReport) {
    // `reportedBy` is when the failure is expected to be reported. At 40000 the session is
    // running, so the line-failure notice ends it at once. At 5000 START is still waiting, so the
    // first query at 10010 meets the failure.
    struct Case {
        std::int64_t pulledAt;
        std::int64_t reportedBy;
    } cases[] = {{40000, 40000}, {5000, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulledAt);
        ModemRig rig;
        // pullOut queues the line-failure notice only while the port is open.
        rig.loop.at(c.pulledAt, [&] { rig.modem.pullOut(); });
        rig.form.dispatcher.run([&] { rig.form.Button1.click(); });
        // The loop is run to 10 ms past `reportedBy`, unless the click has already carried it
        // there.
        if (rig.loop.now() < c.reportedBy + 10) rig.loop.runFor(c.reportedBy + 10 - rig.loop.now());
        EXPECT_THAT(rig.reports, ElementsAre("WriteFile function failed (win error code: 31)"));
        expectSessionEndedByAVanishedStick(rig.form);
        rig.loop.runFor(5 * 60000);
        EXPECT_EQ(rig.reports.size(), 1u);
    }
}

// Pulled out during START's wait: the first query reports it, START ends as the session would.
TEST(VanishedStick, InTheMiddleOfStartGivesOneReport) {
    ModemRig rig;
    // Unplugged without notice at 5000, during START's 10 s wait, so the first query's write at
    // 10010 fails.
    rig.loop.at(5000, [&] { rig.modem.unplugged = true; });
    rig.form.dispatcher.run([&] { rig.form.Button1.click(); }); // as the window's click does
    rig.loop.runFor(5 * 60000);
    EXPECT_THAT(rig.reports, ElementsAre("WriteFile function failed (win error code: 31)"));
    expectSessionEndedByAVanishedStick(rig.form);

    rig.form.Exit1.click(); // "Выход" still ends the program, the settings saved
    EXPECT_TRUE(rig.loop.quitRequested());
    // The exit saves the port name that is in the field.
    EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "COM"), "COM5");
    EXPECT_EQ(rig.reports.size(), 1u);
}

// Clearing `ports` makes the tick's reopen of COM5 fail with 2.
TEST_F(Session, TheOperatorRefreshOnAPortThatCannotBeOpenedLightsTheErrorLamps) {
    runToJustBeforeOperatorRefresh();
    form.ComPort.Close();
    modem.ports.clear();
    // The operator refresh tick at 74080.
    loop.runFor(1);
    EXPECT_EQ(form.Image1.picture(), "ER");
    EXPECT_EQ(balloon(), "Не могу открыть и записать в порт !");
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(form.Timer4.enabled());
    EXPECT_FALSE(form.N5.enabled());
    EXPECT_TRUE(form.Timer1.enabled()) << "the next tick tries again";
}

// Every observed control records its name when it changes. The first change also records whether
// the port was already closed and both timers already off by then.
TEST_F(Session, StopEndsTheSessionInItsOrderAndLeavesTheRestAlone) {
    loop.runFor(3000); // the SMS items are enabled now
    const std::string deviceInfo = form.mmo1.text();
    std::vector<std::string> order;
    bool closedAndStoppedFirst = false;
    for (Control* c : std::initializer_list<Control*>{&form.Image1, &form.Image2, &form.Image5, &form.Label2,
                                                      &form.Label3, &form.Button3, &form.Button1, &form.N5,
                                                      &form.N6, &form.N8, &form.N9, &form.N10, &form.Button2,
                                                      &form.Edit2, &form.Edit8})
        c->addObserver([&, c] {
            if (order.empty())
                closedAndStoppedFirst =
                    !form.ComPort.Connected() && !form.Timer1.enabled() && !form.Timer4.enabled();
            order.push_back(c->name());
        });

    form.Button3.click();

    EXPECT_TRUE(closedAndStoppedFirst);
    EXPECT_THAT(order, ElementsAre("Image1", "Image2", "Image5", "Label2", "Label3", "Button3", "Button1", "N5",
                                   "N6", "N8", "N9", "N10", "Button2", "Edit2", "Edit8"));
    EXPECT_EQ(form.Image1.picture(), "OFF");
    EXPECT_EQ(form.Image5.picture(), "SIGNAL0");
    EXPECT_EQ(form.Label2.text(), "");
    EXPECT_TRUE(form.N11.enabled());
    EXPECT_TRUE(form.N12.enabled());
    EXPECT_EQ(form.mmo1.text(), deviceInfo);
    EXPECT_TRUE(form.N10.checked());
    EXPECT_TRUE(form.Button6.enabled());
    EXPECT_TRUE(form.Edit6.enabled());
}

// --- bounds ---

TEST(Start, ASignalThatNeverComesEndsStartCleanlyAfterItsTries) {
    ModemRig rig;
    rig.modem.answers["AT+CSQ"] = "ERROR";
    rig.form.Button1.click();
    // kPatientTries is the number of tries a query gets before START gives up.
    EXPECT_EQ(rig.modem.count("AT+CSQ"), kPatientTries);
    // The tries start at 10010, and each one takes 260 ms.
    EXPECT_EQ(rig.loop.now(), 10010 + kPatientTries * 260);
    EXPECT_EQ(rig.form.Image1.picture(), "ER");
    EXPECT_EQ(rig.balloon(), "Модем не отвечает !");
    EXPECT_FALSE(rig.form.ComPort.Connected());
    EXPECT_TRUE(rig.form.Button1.visible());
    EXPECT_TRUE(rig.form.Edit8.enabled());
    EXPECT_FALSE(rig.form.Timer1.enabled());
    EXPECT_FALSE(rig.form.Timer4.enabled());
    // START stops after the failed signal query, so no later query is sent.
    EXPECT_EQ(rig.modem.count("AT+ZDON?"), 0);
}

TEST(Start, DeviceInformationThatNeverComesLeavesThePageEmptyAndTheSessionRuns) {
    ModemRig rig;
    rig.modem.answers["ATI"] = "ERROR";
    rig.form.Button1.click();
    EXPECT_EQ(rig.modem.count("ATI"), kPatientTries);
    EXPECT_EQ(rig.form.mmo1.text(), "");
    EXPECT_TRUE(rig.form.Button3.visible());
    // A missing device page does not count as a failure, so no balloon is shown.
    EXPECT_EQ(rig.balloons(), 0);
}

TEST_F(Session, ASignalRefreshThatGetsNoLevelKeepsThePictureQuietly) {
    modem.answers["AT+CSQ"] = "ERROR";
    // This runs through the signal refresh at 31080 and all of its tries.
    loop.runFor(17000 + kPatientTries * 260);
    // One CSQ comes from START's own query, and the rest come from the refresh.
    EXPECT_EQ(modem.count("AT+CSQ"), 1 + kPatientTries);
    EXPECT_EQ(form.Image5.picture(), "SIGNAL3");
    EXPECT_TRUE(form.Timer4.enabled());
    EXPECT_EQ(balloons(), 0);
}

// The quit comes at 11410. That is inside the sixth try, which runs from 11310 to 11570.
TEST(Start, TheProgramAskedToEndLeavesTheSignalLoopAfterTheCurrentWait) {
    ModemRig rig;
    rig.modem.answers["AT+CSQ"] = "ERROR";
    rig.loop.at(10010 + 5 * 260 + 100, [&] { rig.loop.quit(); });
    rig.form.Button1.click();
    // The try that was in progress finishes, but no seventh try starts.
    EXPECT_EQ(rig.modem.count("AT+CSQ"), 6);
    EXPECT_EQ(rig.loop.now(), 10010 + 6 * 260);
    EXPECT_EQ(rig.balloons(), 0) << "nothing to report: the program is closing";
    EXPECT_EQ(rig.modem.count("AT+ZDON?"), 0);
}

} // namespace
} // namespace korvelin
