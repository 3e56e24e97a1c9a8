#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::ModemRig;
using ::testing::ElementsAre;
using Sent = std::pair<std::int64_t, std::string>;

const std::string kInitTail = "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"";

// The command lines the stick received from `from` on, with their virtual times.
std::vector<Sent> sentSince(const ModemRig& rig, std::int64_t from) {
    std::vector<Sent> sent;
    for (const auto& l : rig.modem.lines)
        if (l.at >= from) sent.emplace_back(l.at, l.command);
    return sent;
}

// A session started with START, as the mode items are usable only then.
void startSession(ModemRig& rig) {
    rig.form.Button1.setEnabled(true);
    rig.form.Button1.click();
    ASSERT_TRUE(rig.form.Button3.visible());
}

TEST(NetworkMode, EachItemMarksItselfAloneStoresSendsAndTheNextStartFollows) {
    struct Case {
        MenuItem TForm1::*item;
        const char* stored;
        const char* command;
        std::string nextStartMode; // the mode part of the next START's line
    } cases[] = {
        {&TForm1::N8, "GPRS", "AT+ZSNT=1,0,0", "+ZSNT=1,0,0;"},
        {&TForm1::N9, "3G", "AT+ZSNT=2,0,0", "+ZSNT=2,0,0;"},
        // "AUTO" is sent now, but START sends no mode part: the stick keeps what it has.
        {&TForm1::N10, "AUTO", "AT+ZSNT=0,0,0", ""},
    };
    for (const Case& c : cases) {
        ModemRig rig;
        TForm1& f = rig.form;
        SCOPED_TRACE(c.stored);
        rig.storeSetting("Network", "GPRS");
        startSession(rig);
        f.N9.setChecked(true); // a stale mark from earlier is cleared too
        const std::int64_t t0 = rig.loop.now();
        bool timer4DuringWait = true;
        bool timer1DuringWait = false;
        rig.loop.at(t0 + 2500, [&] {
            timer4DuringWait = f.Timer4.enabled();
            timer1DuringWait = f.Timer1.enabled();
        });

        (f.*c.item).click();

        // The mode, then the network type once the stick has settled in it.
        EXPECT_THAT(sentSince(rig, t0), ElementsAre(Sent{t0, c.command}, Sent{t0 + 5010, "AT+ZPAS?"}));
        EXPECT_FALSE(timer4DuringWait);
        EXPECT_TRUE(timer1DuringWait);
        EXPECT_TRUE(f.Timer4.enabled());
        for (MenuItem TForm1::*item : {&TForm1::N10, &TForm1::N8, &TForm1::N9})
            EXPECT_EQ((f.*item).checked(), item == c.item) << (f.*item).name();
        EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "Network"), c.stored);

        f.Button3.click();
        const std::size_t before = rig.modem.written.size();
        f.Button1.click();
        EXPECT_EQ(rig.modem.written.substr(before, 11 + c.nextStartMode.size() + kInitTail.size()),
                  "AT+ZOPRT=5;" + c.nextStartMode + kInitTail);
        EXPECT_TRUE(rig.reports.empty());
    }
}

TEST(NetworkMode, TheTypeShownIsWhatTheStickReportsOnceSettledOrDashesAfterFiveShortAnswers) {
    // The simulated stick on a 3G cell: GPRS/EDGE only makes it fall back to EDGE, after a
    // search in which it has no service.
    test_support::StickRig stickRig;
    TForm1& f = stickRig.form;
    f.Button1.click();
    ASSERT_EQ(f.Label3.text(), "HSDPA");
    f.N8.click();
    EXPECT_EQ(stickRig.stick.radioMode(), 1);
    EXPECT_EQ(f.Label3.text(), "GPRS/EDGE");
    f.N9.click();
    EXPECT_EQ(f.Label3.text(), "HSDPA");

    // A stick that keeps answering without a type: five tries, then dashes.
    ModemRig rig;
    startSession(rig);
    rig.modem.answers["AT+ZPAS?"] = "+ZPAS: \"\",\"CS_ONLY\"";
    rig.form.N9.click();
    EXPECT_EQ(rig.modem.count("AT+ZPAS?"), 1 + 5);
    EXPECT_EQ(rig.form.Label3.text(), "-----");
    EXPECT_TRUE(rig.form.Timer4.enabled());
}

// Re-registration's whole sequence: STOP, radio off, ten seconds, radio on and START's line
// at once, START's queries; the item and START disabled throughout. It runs the same with
// or without a session up before it.
TEST(ReRegistration, StopRadioOffTenSecondsRadioOnAndStart) {
    for (const bool sessionBefore : {true, false}) {
        SCOPED_TRACE(sessionBefore ? "session up" : "no session");
        ModemRig rig;
        TForm1& f = rig.form;
        if (sessionBefore) startSession(rig);
        const std::int64_t t0 = rig.loop.now();
        bool itemDuringWait = true;
        bool startDuringWait = true;
        bool portDuringWait = false;
        rig.loop.at(t0 + 5000, [&] {
            itemDuringWait = f.N18.enabled();
            startDuringWait = f.Button1.enabled();
            portDuringWait = f.ComPort.Connected();
        });

        f.N18.click();

        EXPECT_THAT(sentSince(rig, t0),
                    ElementsAre(Sent{t0, "AT+ZOPRT=6"}, Sent{t0 + 10010, "AT+ZOPRT=5"},
                                Sent{t0 + 10010, "AT+ZOPRT=5;" + kInitTail}, Sent{t0 + 20020, "AT+CSQ"},
                                Sent{t0 + 21290, "AT+ZDON?"}, Sent{t0 + 22560, "AT+ZPAS?"},
                                Sent{t0 + 23830, "ATI"}));
        EXPECT_FALSE(itemDuringWait);
        EXPECT_FALSE(startDuringWait);
        EXPECT_TRUE(portDuringWait);
        EXPECT_TRUE(f.N18.enabled());
        EXPECT_TRUE(f.Button1.enabled());
        EXPECT_TRUE(f.Button3.visible());
        EXPECT_TRUE(f.Timer4.enabled());
        EXPECT_EQ(f.Image1.picture(), "ON");
        EXPECT_TRUE(rig.reports.empty());
    }
}

// A connection that is up ends (STOP hangs it up and waits for it) before the radio goes off;
// START dials again afterwards only when "АвтоПодкл." is checked.
TEST(ReRegistration, AConnectionUpIsHungUpBeforeTheRadioGoesOff) {
    for (const bool autoConnect : {false, true}) {
        SCOPED_TRACE(autoConnect ? "auto-connect" : "no auto-connect");
        test_support::ConnectionRig rig;
        TForm1& f = rig.form;
        startSession(rig);
        f.N19.click();
        rig.loop.runFor(3000);
        ASSERT_TRUE(f.dialUpConnected());
        f.CheckBox1.setChecked(autoConnect);
        std::optional<bool> upWhenRadioOff;
        rig.modem.answerFor = [&](const std::string& command) {
            if (command == "AT+ZOPRT=6") upWhenRadioOff = f.dialUpConnected() || rig.dialup.hangUps.empty();
            const auto it = rig.modem.answers.find(command);
            return it == rig.modem.answers.end() ? std::string() : it->second;
        };
        const std::int64_t t0 = rig.loop.now();
        f.N18.click();

        EXPECT_EQ(upWhenRadioOff, false);
        const std::vector<Sent> sent = sentSince(rig, t0);
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0].second, "AT+ZOPRT=6");
        EXPECT_LE(sent[0].first - t0, 3000); // the hang-up's wait
        EXPECT_EQ(sent[1], (Sent{sent[0].first + 10010, "AT+ZOPRT=5"}));
        EXPECT_TRUE(f.Button3.visible());
        EXPECT_EQ(rig.dialup.dials.size(), autoConnect ? 2u : 1u);
    }
}

TEST(ReRegistration, APortThatWillNotOpenSkipsTheRadioAndStartReportsIt) {
    ModemRig rig;
    rig.modem.ports.clear();
    rig.form.N18.click();
    EXPECT_TRUE(rig.modem.lines.empty());
    EXPECT_EQ(rig.form.Image1.picture(), "ER");
    EXPECT_EQ(rig.balloon(), "Не могу открыть и записать в порт !");
    EXPECT_TRUE(rig.form.N18.enabled());
    EXPECT_TRUE(rig.form.Button1.enabled());
    EXPECT_TRUE(rig.reports.empty());
}

TEST(ReRegistration, TheExitInTheRadioWaitEndsItQuietly) {
    ModemRig rig;
    startSession(rig);
    const std::int64_t t0 = rig.loop.now();
    rig.loop.at(t0 + 4000, [&] { rig.form.Exit1.click(); });
    rig.form.N18.click();
    EXPECT_THAT(sentSince(rig, t0), ElementsAre(Sent{t0, "AT+ZOPRT=6"}));
    EXPECT_TRUE(rig.loop.quitRequested());
    EXPECT_FALSE(rig.form.ComPort.Connected());
    EXPECT_TRUE(rig.reports.empty());
}

// The stick pulled out during the ten seconds: the radio-on write fails and is reported, and
// the item and START are usable again, so the next re-registration brings the session back.
TEST(ReRegistration, AFailedWriteLeavesTheItemAndStartUsable) {
    ModemRig rig;
    TForm1& f = rig.form;
    startSession(rig);
    rig.loop.at(rig.loop.now() + 4000, [&] { rig.modem.unplugged = true; });
    rig.form.dispatcher.run([&] { f.N18.click(); });
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0], "WriteFile function failed (win error code: 31)");
    EXPECT_TRUE(f.N18.enabled());
    EXPECT_TRUE(f.Button1.enabled());

    rig.modem.unplugged = false;
    f.N18.click();
    EXPECT_TRUE(f.Button3.visible());
    EXPECT_EQ(rig.reports.size(), 1u);
}

} // namespace
} // namespace korvelin
