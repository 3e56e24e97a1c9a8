// A patient query that gives up, or the exit, in the middle of other work: the port stays with
// whoever still uses it, and nothing reports an error for a port taken away on purpose.
#include <gtest/gtest.h>

#include "modem/at_exchange.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::ModemRig;

// START is enabled before the start-up's SIM check begins, so the user can press it while the
// check waits for the SIM; START then runs inside the check's wait.
void pressStartAt(ModemRig& rig, std::int64_t at) {
    rig.loop.at(at, [&rig] { rig.form.dispatcher.run([&rig] { rig.form.Button1.click(); }); });
}

TEST(GiveUp, ASimCheckThatGivesUpLeavesThePortToTheSessionStartedMeanwhile) {
    ModemRig rig;
    TForm1& f = rig.form;
    rig.modem.answers["AT+CPIN?"] = "ERROR"; // the SIM never gives its state
    f.Button1.setEnabled(true);
    pressStartAt(rig, 1000);
    f.dispatcher.run([&] { f.CheckSimState(); });
    ASSERT_TRUE(f.Button3.visible()) << "the session runs";
    EXPECT_EQ(rig.balloon(), "SIM карта не отвечает !");

    const int levels = rig.modem.count("AT+CSQ");
    rig.loop.runFor(60000); // signal refreshes and an operator refresh of the session
    EXPECT_TRUE(rig.reports.empty()) << rig.reports.front();
    EXPECT_TRUE(f.ComPort.Connected());
    EXPECT_GE(rig.modem.count("AT+CSQ"), levels + 3);
}

TEST(GiveUp, AStartThatGivesUpInsideTheSimCheckLeavesThePortToTheCheck) {
    ModemRig rig;
    TForm1& f = rig.form;
    rig.modem.answers["AT+CSQ"] = "+CSQ: ,99"; // START never gets a signal level
    // The SIM is silent until START has given up, then ready.
    rig.modem.answerFor = [&](const std::string& command) -> std::string {
        if (command == "AT+CPIN?") return rig.loop.now() < 30000 ? "" : "+CPIN: READY";
        const auto it = rig.modem.answers.find(command);
        return it == rig.modem.answers.end() ? "" : it->second;
    };
    f.Button1.setEnabled(true);
    pressStartAt(rig, 1000);
    f.dispatcher.run([&] { f.CheckSimState(); });

    EXPECT_TRUE(rig.reports.empty()) << rig.reports.front();
    EXPECT_EQ(f.Image1.picture(), "ER") << "START gave up";
    EXPECT_EQ(toUtf8(f.Memo2.text()), "READY") << "the check went on to its answer";
    EXPECT_TRUE(f.Button7.visible());
    EXPECT_TRUE(f.Button1.enabled());
    EXPECT_TRUE(f.ComPort.Connected()) << "the check leaves the port open for START";
}

TEST(GiveUp, TheAutomaticBringUpKeepsLookingAfterASimCheckThatGaveUp) {
    ModemRig rig;
    TForm1& f = rig.form;
    // The SIM gives no state for the first minute, then is ready.
    rig.modem.answerFor = [&](const std::string& command) -> std::string {
        if (command == "AT+CPIN?") return rig.loop.now() < 60000 ? "ERROR" : "+CPIN: READY";
        const auto it = rig.modem.answers.find(command);
        return it == rig.modem.answers.end() ? "" : it->second;
    };
    f.Timer2.setEnabled(true);
    rig.loop.runFor(5000 + kPatientTries * 510);
    ASSERT_EQ(rig.balloon(), "SIM карта не отвечает !");
    EXPECT_TRUE(f.Timer2.enabled()) << "still looking";
    EXPECT_FALSE(f.ComPort.Connected()) << "nothing else uses the port: it is let go";

    rig.loop.runFor(60000);
    EXPECT_TRUE(f.Button3.visible()) << "START ran once the SIM was ready";
    EXPECT_FALSE(f.Timer2.enabled());
    EXPECT_TRUE(rig.reports.empty()) << rig.reports.front();
}

TEST(GiveUp, LeavingDuringStartIsQuietAtEveryWait) {
    // START's waits: the initialisation line's 10 s (to 10010), the signal query (to 10270),
    // 1 s, the operator (to 11540), 1 s, the network type (to 12810), 1 s, the device (to 14080).
    for (const std::int64_t exitAt : {5000, 10000, 10100, 10500, 11000, 11300, 12000, 13000, 13900}) {
        SCOPED_TRACE(exitAt);
        ModemRig rig;
        TForm1& f = rig.form;
        rig.loop.at(exitAt, [&] { f.dispatcher.run([&] { f.Exit1.click(); }); });
        f.dispatcher.run([&] { f.Button1.click(); });
        EXPECT_TRUE(rig.reports.empty()) << rig.reports.front();
        EXPECT_LT(rig.modem.lines.back().at, exitAt) << "nothing is written after the exit";
        EXPECT_FALSE(f.Button3.visible());
        EXPECT_FALSE(f.Timer4.enabled());
        EXPECT_FALSE(f.ComPort.Connected());
    }
}

} // namespace
} // namespace korvelin
