// STOP, the exit and a pulled-out stick landing inside each wait of each exchange with the
// stick: the exchange ends there, writes nothing more, and shows nothing it read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::ModemRig;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

enum class Interruption { Stop, Exit, Unplug };

const char* nameOf(Interruption i) {
    switch (i) {
    case Interruption::Stop: return "STOP";
    case Interruption::Exit: return "exit";
    case Interruption::Unplug: return "unplug";
    }
    return "";
}

const char* kMessage = "+CMGR: \"REC UNREAD\",\"+79161234567\",,\"24/03/15,10:21:05+12\"\r\nHello";

// A stick that answers the question with a bare OK, as some do while they are busy: the
// query asks again and again.
std::vector<test_support::ScriptedModem::Chunk> bareOkTo(const std::string& asked, const std::string& command) {
    if (command != asked) return {};
    return {{20, command + "\r\r\nOK\r\n"}};
}

void storedMessages(ModemRig& rig) {
    rig.modem.answers["AT+CPMS=\"SM\""] = "+CPMS: 2,20,2,20,2,20";
    rig.modem.answers["AT+CMGR=0"] = kMessage;
    rig.modem.answers["AT+CMGR=1"] = kMessage;
}

struct WaitingExchange {
    const char* wait;
    bool inSession;          // the exchange runs in a session, where STOP can land
    std::int64_t landsAfter; // ms after the exchange began
    std::function<void(ModemRig&)> arrange;
    std::function<void(TForm1&)> begin;
    // What the exchange gives back when STOP ended it; nothing more when empty.
    std::function<void(const TForm1&)> afterStop;
};

std::vector<WaitingExchange> waitingExchanges() {
    const auto lockSwitch = [](TForm1& f) {
        f.Edit6.setText("1234");
        f.Button6.click();
    };
    const auto lockUsableAgain = [](const TForm1& f) {
        EXPECT_TRUE(f.Button6.enabled());
        EXPECT_TRUE(f.Edit6.enabled());
    };
    const auto readingOver = [](const TForm1& f) {
        EXPECT_FALSE(f.smsReading || f.Timer6.enabled());
        EXPECT_TRUE(f.N11.enabled());
    };
    const auto pinAsked = [](ModemRig& rig) {
        rig.modem.answers["AT+CPIN?"] = "+CPIN: SIM PIN";
        rig.form.ComPort.Open();
    };
    const auto enterPin = [](TForm1& f) {
        f.Edit1.setText("1234");
        f.Button4.setEnabled(true);
        f.Button4.click();
    };
    return {
        {"the lock change's wait", true, 1000, {}, lockSwitch, lockUsableAgain},
        {"the lock query's retries", true, 5000,
         [](ModemRig& rig) { rig.modem.rawReply = [](const std::string& c) { return bareOkTo("AT+CLCK=\"SC\",2", c); }; },
         lockSwitch, lockUsableAgain},
        {"the PIN's wait", false, 1000, pinAsked, enterPin, {}},
        {"the SIM state's retries after the PIN", false, 5000,
         [](ModemRig& rig) {
             rig.modem.rawReply = [](const std::string& c) { return bareOkTo("AT+CPIN?", c); };
             rig.form.ComPort.Open();
         },
         enterPin, {}},
        {"the SIM check's retries", false, 3000,
         [](ModemRig& rig) { rig.modem.rawReply = [](const std::string& c) { return bareOkTo("AT+CPIN?", c); }; },
         [](TForm1& f) { f.CheckSimState(); }, {}},
        {"the network mode's settling", true, 2000, {}, [](TForm1& f) { f.N8.click(); }, {}},
        {"the network type's retries after the mode", true, 6000,
         [](ModemRig& rig) { rig.modem.rawReply = [](const std::string& c) { return bareOkTo("AT+ZPAS?", c); }; },
         [](TForm1& f) { f.N8.click(); }, {}},
        {"the re-registration's radio wait", false, 4000, {}, [](TForm1& f) { f.N18.click(); }, {}},
        {"the signal refresh's retries", true, 3000,
         [](ModemRig& rig) { rig.modem.rawReply = [](const std::string& c) { return bareOkTo("AT+CSQ", c); }; },
         [](TForm1& f) { f.Timer4Timer(); }, {}},
        {"the operator refresh's wait", true, 200, {}, [](TForm1& f) { f.Timer1Timer(); },
         [](const TForm1& f) { EXPECT_EQ(f.CoolTrayIcon1.icon(), "TRAY"); }},
        {"the USSD answer's poll", true, 1000, {}, [](TForm1& f) { f.N5.click(); }, {}},
        {"the message count's late wait", true, 1000, [](ModemRig& rig) { rig.modem.answers.erase("AT+CPMS=\"SM\""); },
         [](TForm1& f) { f.N11.click(); }, readingOver},
        {"a message's late wait", true, 1500,
         [](ModemRig& rig) {
             storedMessages(rig);
             rig.modem.answers.erase("AT+CMGR=0");
         },
         [](TForm1& f) { f.N11.click(); }, readingOver},
        {"a message's balloon", true, 3000, storedMessages, [](TForm1& f) { f.N11.click(); }, readingOver},
    };
}

// Each exchange set going in a rig of its own, interrupted `landsAfter` ms in, then five
// minutes for whatever the session's timers would still do.
TEST(InterruptedExchange, EndsAtOnceWritingAndShowingNothingMore) {
    for (const WaitingExchange& exchange : waitingExchanges()) {
        for (Interruption interruption : {Interruption::Stop, Interruption::Exit, Interruption::Unplug}) {
            if (interruption == Interruption::Stop && !exchange.inSession) continue; // no STOP to press
            SCOPED_TRACE(std::string(exchange.wait) + ", " + nameOf(interruption));
            ModemRig rig;
            TForm1& f = rig.form;
            if (exchange.inSession) {
                f.Button1.setEnabled(true);
                f.Button1.click();
                rig.loop.runFor(3100); // the SMS items come
                ASSERT_TRUE(f.Button3.visible());
            }
            if (exchange.arrange) exchange.arrange(rig);
            const std::int64_t landsAt = rig.loop.now() + exchange.landsAfter;
            int balloonsThen = -1;
            rig.loop.at(landsAt, [&] {
                balloonsThen = rig.balloons();
                f.dispatcher.run([&] {
                    if (interruption == Interruption::Stop) f.Button3.click();
                    if (interruption == Interruption::Exit) f.Exit1.click();
                    if (interruption == Interruption::Unplug) rig.modem.unplugged = true;
                });
            });
            f.dispatcher.run([&] { exchange.begin(f); });
            rig.loop.runFor(5 * 60000);
            ASSERT_GE(balloonsThen, 0) << "the exchange was over before the interruption";

            std::vector<std::string> writtenAfter;
            for (const auto& line : rig.modem.lines)
                if (line.at > landsAt) writtenAfter.push_back(line.command);
            if (interruption == Interruption::Unplug) {
                // The next write meets the vanished stick: one report, and a session ends.
                EXPECT_THAT(rig.reports, ElementsAre(::testing::HasSubstr("(win error code: 31)")));
                if (exchange.inSession) { EXPECT_EQ(f.Image1.picture(), "ER"); }
                EXPECT_TRUE(f.Button1.visible());
                continue;
            }
            EXPECT_THAT(writtenAfter, IsEmpty());
            EXPECT_THAT(rig.reports, IsEmpty());
            EXPECT_EQ(rig.balloons(), balloonsThen);
            if (interruption == Interruption::Exit) {
                EXPECT_TRUE(rig.loop.quitRequested());
                continue;
            }
            // As STOP leaves a session: nothing of the exchange shown, nothing restarted.
            EXPECT_EQ(f.Image1.picture(), "OFF");
            EXPECT_EQ(f.Label2.text(), "");
            EXPECT_EQ(f.Label3.text(), "");
            EXPECT_FALSE(f.Timer1.enabled() || f.Timer4.enabled() || f.Timer3.enabled());
            EXPECT_FALSE(f.N5.enabled() || f.N8.enabled() || f.Button2.enabled());
            if (exchange.afterStop) exchange.afterStop(f);
        }
    }
}

} // namespace
} // namespace korvelin
