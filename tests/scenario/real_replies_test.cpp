// Replies as real sticks sent them, from published logs and test data, read through the
// status queries, the device page and the SIM check: whole, in two reads at any point with
// the second one late, and with the unsolicited lines real sticks interleave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modem/at_exchange.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using test_support::ModemRig;
using Chunk = test_support::ScriptedModem::Chunk;

struct RealReply {
    const char* command;
    std::string reply; // what the stick sent after its echo
    std::string shown; // what the program shows for it
};

const RealReply kRealReplies[] = {
    // Huawei E1752, gammu issue #126 (the debug log's bytes).
    {"AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n", "READY"},
    // python-gsmmodem, test/fakemodems.py (a SIM with its PIN lock on).
    {"AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", "SIM PIN"},
    // An embedded AT client's test table of SIM answers (+CPIN: SIM PUK).
    {"AT+CPIN?", "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n", "SIM PUK"},
    // The atat crate's digester tests (Rust): a stick without a SIM.
    {"AT+CPIN?", "\r\n+CME ERROR: 10\r\n", "+CME ERROR: 10"},
    // The MF627 page of a Linux dialler's wiki (a 3 UK stick).
    {"AT+CSQ", "\r\n+CSQ: 12,99\r\n\r\nOK\r\n", "SIGNAL2"},
    // The same page: 3 UK's operator name is one character long.
    {"AT+ZDON?", "\r\n+ZDON: \"3\",234,20,\"ROAM_OFF\"\r\n\r\nOK\r\n", "3"},
    // The same page, and MF190 logs: the network type "3G".
    {"AT+ZPAS?", "\r\n+ZPAS: \"3G\",\"CS_PS\"\r\n\r\nOK\r\n", "3G"},
    // ModemManager's ZTE plugin, the sample answer of an MF626.
    {"AT+ZPAS?", "\r\n+ZPAS: \"GPRS/EDGE\",\"CS_ONLY\"\r\n\r\nOK\r\n", "GPRS/EDGE"},
    // python-gsmmodem, test/fakemodems.py: the ZTE K3565-Z answers +ZPAS? with +BEARTYPE:.
    {"AT+ZPAS?", "\r\n+BEARTYPE: \"UMTS\",\"CS_PS\"\r\n\r\nOK\r\n", "UMTS"},
    // HARDWARE.md's ATI lines of a ZTE stick, framed as an MF626 frames them.
    {"ATI", "\r\nManufacturer: ZTE INCORPORATED\r\nModel: MF626\r\nRevision: BD_MF626V1.0.0B05\r\n\r\nOK\r\n",
     "Manufacturer: ZTE INCORPORATED\r\nModel: MF626\r\nRevision: BD_MF626V1.0.0B05"},
};

// Unsolicited lines as sticks send them.
const char* const kUnsolicited[] = {
    "^RSSI:14",                 // Huawei E1752, gammu issue #138
    "^BOOT:20952548,0,0,0,72",  // Huawei, a serial modem library's test input (ts-gsm-modem)
    "^MODE:5,4",                // Huawei: WCDMA, HSDPA, in the form ModemManager's Huawei plugin reads
    "+ZPASR: \"UMTS\"",         // ZTE, in the form ModemManager's ZTE plugin reads
    "+ZUSIMR:2",                // ZTE MF626, repeated until AT+CPMS (ModemManager's ZTE plugin)
    "+ZDONR: \"O2-UK\",234,10,\"CS_PS\",\"ROAM_OFF\"", // ZTE, gogsmmodem's test data
    "^CSNR:-93,-23",            // Huawei, gammu's AT protocol (its table of lines inside answers)
    "^STIN: 7, 0, 0",           // Huawei's SIM toolkit, the same table
    "+CMTI: \"SM\",26",         // any stick, ts-gsm-modem's test input
    "+CREG: 1",                 // any stick after AT+CREG=1
};

// What the program shows for the query `command` after asking once.
std::string shownAfterAsking(ModemRig& rig, const std::string& command) {
    TForm1& f = rig.form;
    if (command == "AT+CPIN?") {
        std::string first; // the check goes on asking a SIM that is not ready
        f.Memo2.addObserver([&] {
            if (first.empty()) first = f.Memo2.text();
        });
        f.CheckSimState();
        return first;
    }
    f.ComPort.Open();
    if (command == "AT+CSQ") {
        f.QuerySignal();
        return f.Image5.picture();
    }
    if (command == "AT+ZDON?") {
        f.QueryOperator();
        return f.Label2.text();
    }
    if (command == "AT+ZPAS?") {
        f.QueryNetworkType();
        return f.Label3.text();
    }
    f.QueryDeviceInfo();
    return f.mmo1.text();
}

// The places between lines of `bytes`, where a stick puts an unsolicited line.
std::vector<std::size_t> lineBoundaries(const std::string& bytes) {
    std::vector<std::size_t> at{0};
    for (std::size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i - 1] == '\n') at.push_back(i);
    return at;
}

void expectShown(const RealReply& real, const std::vector<Chunk>& chunks, const std::string& shape) {
    ModemRig rig;
    bool answered = false; // asked again, the stick says nothing more
    rig.modem.answers.erase(real.command);
    rig.modem.rawReply = [&](const std::string& command) {
        if (command != real.command || answered) return std::vector<Chunk>{};
        answered = true;
        return chunks;
    };
    EXPECT_EQ(shownAfterAsking(rig, real.command), real.shown) << real.command << real.reply << " " << shape;
    const bool askedAgain = real.shown.starts_with("+CME"); // a SIM that is not ready
    EXPECT_EQ(rig.modem.count(real.command), askedAgain ? kPatientTries : 1) << "asked once: " << real.command << real.reply << " " << shape;
}

TEST(RealReplies, WholeSplitAnywhereLateAndWithUnsolicitedLinesBetween) {
    for (const RealReply& real : kRealReplies) {
        const std::string bytes = std::string(real.command) + "\r" + real.reply;
        expectShown(real, {{20, bytes}}, "whole");
        // The second read comes after the query's own wait is over.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut)
            expectShown(real, {{20, bytes.substr(0, cut)}, {700, bytes.substr(cut)}}, "split at " + std::to_string(cut));
        for (const char* line : kUnsolicited) {
            const std::string framed = std::string("\r\n") + line + "\r\n";
            for (std::size_t at : lineBoundaries(bytes)) {
                const std::string mixed = bytes.substr(0, at) + framed + bytes.substr(at);
                expectShown(real, {{20, mixed}}, std::string(line) + " at " + std::to_string(at));
                // The unsolicited line's own read lands between two halves of the reply (the
                // echo comes at once: a stick that sends nothing in time has not answered).
                if (at == 0) continue;
                expectShown(real, {{20, bytes.substr(0, at)}, {200, framed}, {600, bytes.substr(at)}},
                            std::string(line) + " between reads at " + std::to_string(at));
            }
        }
    }
}

} // namespace
} // namespace korvelin

namespace korvelin {
namespace {

using test_support::StickRig;
using Personality = sim::SimulatedModem::Personality;

// The simulated stick in each maker's ways, each seed another run of late and split replies
// and unsolicited lines: the SIM check, the signal and the device page read the same.
TEST(Personalities, TheSimCheckAndTheStatusReadThroughLateSplitRepliesAndChatter) {
    for (Personality personality : {Personality::Zte, Personality::Huawei, Personality::Standard}) {
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(::testing::Message() << "personality " << static_cast<int>(personality) << " seed " << seed);
            StickRig rig;
            rig.stick.setPersonality(personality, seed);
            TForm1& f = rig.form;
            if (personality == Personality::Huawei) f.Label1.setText("HUAWEI 3G PC UI Interface");
            ASSERT_TRUE(f.CheckSimState());
            EXPECT_EQ(toUtf8(f.Memo2.text()), "READY");
            EXPECT_TRUE(f.Button1.enabled());
            f.Button1.click();
            EXPECT_TRUE(f.Button3.visible());
            EXPECT_EQ(f.Image5.picture(), "SIGNAL3"); // signal 17
            EXPECT_TRUE(f.mmo1.text().starts_with("Manufacturer: ")) << f.mmo1.text();
            EXPECT_TRUE(f.mmo1.text().ends_with("+GCAP: +CGSM,+DS,+ES")) << f.mmo1.text();
            for (const char* chatter : {"^", "+ZUSIMR", "+ZPASR", "+ZDONR"})
                EXPECT_EQ(f.mmo1.text().find(chatter), std::string::npos) << f.mmo1.text();
            EXPECT_EQ(f.Label2.text(), "Beeline");
            EXPECT_EQ(f.Label3.text(), "HSDPA");
        }
    }
}

} // namespace
} // namespace korvelin

namespace korvelin {
namespace {

// A Huawei stick is spoken to in its own commands: no Z-command reaches it, the operator comes
// from +COPS?, the network type from ^SYSINFO, the radio mode goes through ^SYSCFG and the
// re-registration through +CFUN.
TEST(Dialects, AHuaweiStickHearsOnlyCommandsItKnows) {
    test_support::StickRig rig;
    rig.stick.setPersonality(sim::SimulatedModem::Personality::Huawei, 3);
    TForm1& f = rig.form;
    f.Label1.setText("HUAWEI 3G PC UI Interface");
    rig.registry.putText(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "Network", "3G");
    f.CheckSimState();
    f.Button1.click();
    EXPECT_EQ(rig.stick.commandLog()[1], "AT+COPS=3,0;^SYSCFG=14,2,40000000,2,4;+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\"");
    EXPECT_EQ(f.Label2.text(), "Beeline");
    EXPECT_EQ(f.Label3.text(), "HSDPA");
    EXPECT_EQ(rig.stick.radioMode(), 2);

    std::size_t from = rig.stick.commandLog().size();
    f.N8.click();
    EXPECT_EQ(rig.commandsSince(from).front(), "AT^SYSCFG=13,1,40000000,2,4");
    EXPECT_EQ(rig.stick.radioMode(), 1);
    EXPECT_EQ(f.Label3.text(), "EDGE") << "the stick serves GPRS/EDGE in 2G only";

    from = rig.stick.commandLog().size();
    f.N18.click();
    const auto cycle = rig.commandsSince(from);
    ASSERT_GE(cycle.size(), 2u);
    EXPECT_EQ(cycle[0], "AT+CFUN=0");
    EXPECT_EQ(cycle[1], "AT+CFUN=1");
    EXPECT_TRUE(f.Button3.visible());
    for (const std::string& line : rig.stick.commandLog()) EXPECT_EQ(line.find("+Z"), std::string::npos) << line;
}

} // namespace
} // namespace korvelin

namespace korvelin {
namespace {

// USSD answers and stored messages as real sticks and their test data give them, after the
// request's own reply; each is read whole, in two reads at any point with the second late,
// and with unsolicited lines between its lines.
struct RealExchange {
    const char* command;
    std::string reply;
    std::string shown; // the last balloon, in UTF-8
};

const RealExchange kRealExchanges[] = {
    // python-gsmmodem, test/test_modem.py (TestUssd): answers in the default alphabet.
    {"AT+CUSD=1,*100#,15", "\r\nOK\r\n\r\n+CUSD: 0,\"Available Balance: R 96.45 .\",15\r\n", "Available Balance: R 96.45 ."},
    // Code 1: the network waits for a reply, which the balloon asks for.
    {"AT+CUSD=1,*100#,15", "\r\nOK\r\n\r\n+CUSD: 1,\"Hallo daar\",15\r\n",
     "Hallo daar\rОтвет наберите в поле USSD и нажмите «USSD-запрос»"},
    {"AT+CUSD=1,*100#,15", "\r\nOK\r\n\r\n+CUSD: 2,\"Totsiens\",15\r\n", "Totsiens"},
    // wdoekes/asterisk-chan-dongle issue 38 (Tele2 Russia on a Huawei E160): packed septets.
    {"AT+CUSD=1,*100#,15", "\r\nOK\r\n\r\n+CUSD: 0,\"CF2135487D2E4131DCCD25A381E02E\",15\r\n", "OCTATOK 187.24 p."},
    // python-gsmmodem, test/test_modem.py (TestStoredSms): a message in PDU mode.
    {"AT+CMGR=0",
     "\r\n+CMGR: 0,,35\r\n07917248014000F3240B917247587706F400003110824115248012C8329BFD06C9C373B8B82C97E741F034\r\n\r\nOK\r\n",
     "От кого:  +27748577604\rТекст:  Hello raspberry pi"},
    // The same message in text mode, its +CMGL header there framed as +CMGR frames it.
    {"AT+CMGR=0", "\r\n+CMGR: \"REC UNREAD\",\"+27748577604\",,\"13/01/28,14:51:42+08\"\r\nHello raspberry pi\r\n\r\nOK\r\n",
     "От кого:  +27748577604\rТекст:  Hello raspberry pi\r\n\r\n"},
};

// The balloon the request or the reading ends with, the stick answering `real` with `chunks`.
std::string shownFor(const RealExchange& real, const std::vector<Chunk>& chunks) {
    ModemRig rig;
    TForm1& f = rig.form;
    rig.modem.answers["AT+CPMS=\"SM\""] = "+CPMS: 1,20,1,20,1,20";
    rig.modem.rawReply = [&](const std::string& command) {
        return command == real.command ? chunks : std::vector<Chunk>{};
    };
    f.ComPort.Open();
    f.Button3.setVisible(true); // as START leaves a session
    if (std::string_view(real.command).starts_with("AT+CUSD")) {
        f.N5Click();
    } else {
        f.N11Click();
    }
    rig.loop.runFor(15000);
    return rig.balloon();
}

TEST(RealReplies, UssdAnswersAndMessagesWholeSplitAnywhereAndWithUnsolicitedLinesBetween) {
    for (const RealExchange& real : kRealExchanges) {
        SCOPED_TRACE(real.reply);
        const std::string bytes = std::string(real.command) + "\r" + real.reply;
        EXPECT_EQ(shownFor(real, {{20, bytes}}), real.shown);
        for (std::size_t cut = 1; cut < bytes.size(); ++cut)
            EXPECT_EQ(shownFor(real, {{20, bytes.substr(0, cut)}, {700, bytes.substr(cut)}}), real.shown) << "cut " << cut;
        for (const char* line : kUnsolicited) {
            const std::string framed = std::string("\r\n") + line + "\r\n";
            for (std::size_t at : lineBoundaries(bytes))
                EXPECT_EQ(shownFor(real, {{20, bytes.substr(0, at) + framed + bytes.substr(at)}}), real.shown)
                    << line << " at " << at;
        }
    }
}

} // namespace
} // namespace korvelin
