/*
 * Drives SimulatedModem, a modem model that runs on virtual milliseconds. receive(bytes, now)
 * queues a reply as chunks with due times, takeDue(now) hands out in order the chunks due by then,
 * and nextDue gives the earliest pending one. Host wraps one modem with a clock that only collect
 * moves forward, so each test reads what arrives within a chosen window. The tests pin the exact
 * reply bytes, the values CutReply takes from them, the SIM's PIN and PUK counters and the SMS
 * store. They also cover delayed USSD answers, radio and mode effects, and the timing, splitting
 * and loss of output.
 */
#include <gtest/gtest.h>

#include "modem/cut_reply.h"
#include "platform/sim/simulated_modem.h"

namespace korvelin::sim {
namespace {

// The host side of one stick: writes a line as the program does (CR LF) and collects every
// byte the stick sends within a window of virtual time.
struct Host {
    SimulatedModem modem;
    // Virtual time in milliseconds; only collect moves it, so each command is stamped with the end
    // of the previous window.
    std::int64_t now = 0;

    // The default 100 ms window is enough for the immediate replies here; delayed USSD answers and
    // re-registration need a longer collect.
    std::string ask(const std::string& line, int windowMs = 100) {
        modem.receive(line + "\r\n", now);
        return collect(windowMs);
    }
    // The clock moves before the take and the chunks are joined, so a reply split in two reads
    // whole; nothing due gives an empty string.
    std::string collect(int windowMs) {
        now += windowMs;
        std::string out;
        for (const std::string& chunk : modem.takeDue(now)) out += chunk;
        return out;
    }
};

// Several commands after one AT, joined by semicolons: the reply has one echo, each command's
// result lines and one final OK.
constexpr const char* kStartLine =
    "AT+ZOPRT=5;+ZSNT=2,0,0;+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"";

// Echo is on by default: the echo is the line with only its CR, and each result line is framed by
// CR LF. An information line is followed by an empty line before OK. In a chained line, an unknown
// command ends the reply with ERROR after the results before it.
TEST(SimulatedModem, AnswersEachCommandWithTheBytesOfARealStick) {
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"AT", "AT\r\r\nOK\r\n"},
        {"AT+CSQ", "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
        {"at+csq", "at+csq\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
        {"AT+ZDON?", "AT+ZDON?\r\r\n+ZDON: \"Beeline\",\"Beeline\",\"25099\",\"ROAM_OFF\"\r\n\r\nOK\r\n"},
        {"AT+ZPAS?", "AT+ZPAS?\r\r\n+ZPAS: \"HSDPA\",\"CS_PS\"\r\n\r\nOK\r\n"},
        {"ATI",
         "ATI\r\r\nManufacturer: ZTE INCORPORATED\r\nModel: MF626\r\nRevision: BD_BLNP673A2V1.0.0B09\r\n"
         "IMEI: 356789012345674\r\n+GCAP: +CGSM,+DS,+ES\r\n\r\nOK\r\n"},
        {kStartLine,
         "AT+ZOPRT=5;+ZSNT=2,0,0;+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"\r"
         "\r\n+CSMS: 1,1,1\r\n\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n"},
        {"AT+ZOPERTE=\"beeline\"", "AT+ZOPERTE=\"beeline\"\r\r\nOK\r\n"},
        {"AT+CPIN?", "AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n"},
        {"AT+CPIN=1234", "AT+CPIN=1234\r\r\n+CME ERROR: 3\r\n"}, // nothing to unlock
        {"AT+CLCK=\"SC\",2", "AT+CLCK=\"SC\",2\r\r\n+CLCK: 0\r\n\r\nOK\r\n"},
        {"AT+CLCK=\"SC\",1,\"1234\"", "AT+CLCK=\"SC\",1,\"1234\"\r\r\nOK\r\n"},
        {"AT+CLCK=\"PN\",2", "AT+CLCK=\"PN\",2\r\r\n+CME ERROR: 4\r\n"},
        {"AT+ZSNT=1,0,0", "AT+ZSNT=1,0,0\r\r\nOK\r\n"},
        {"AT+ZSNT=3,0,0", "AT+ZSNT=3,0,0\r\r\nERROR\r\n"},
        {"AT+ZOPRT=6", "AT+ZOPRT=6\r\r\nOK\r\n"},
        {"AT+ZOPRT=7", "AT+ZOPRT=7\r\r\nERROR\r\n"},
        {"AT+CUSD=1,*100#,15", "AT+CUSD=1,*100#,15\r\r\nOK\r\n"}, // the answer comes later
        {"AT+CUSD=1,,15", "AT+CUSD=1,,15\r\r\nERROR\r\n"},
        {"AT+CPMS=\"SM\"", "AT+CPMS=\"SM\"\r\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n"},
        {"AT+CMGR=0",
         "AT+CMGR=0\r\r\n+CMGR: \"REC UNREAD\",\"+79161234567\",,\"24/03/15,10:21:05+12\"\r\n"
         "04110430043B0430043D04410020043F043E043F043E043B043D0435043D0020043D04300020003100300030"
         "002E0030003000200440002E00200421043F0430044104380431043E0021\r\n\r\nOK\r\n"},
        {"AT+CMGR=1",
         "AT+CMGR=1\r\r\n+CMGR: \"REC UNREAD\",\"Beeline\",,\"24/03/16,18:40:33+12\"\r\n"
         "Welcome to the Beeline network\r\n\r\nOK\r\n"},
        {"AT+CMGR=5", "AT+CMGR=5\r\r\nOK\r\n"},                   // an empty slot
        {"AT+CMGR=20", "AT+CMGR=20\r\r\n+CMS ERROR: 321\r\n"},    // past the SIM's slots
        {"AT+CMGD=1,1", "AT+CMGD=1,1\r\r\nOK\r\n"},
        {"AT+CMGF=0", "AT+CMGF=0\r\r\n+CMS ERROR: 303\r\n"},
        {"AT+CREG?", "AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
        // What a dialler sends: the APN, the packet call, the hang-up.
        {"AT+CGDCONT=1,\"IP\",\"internet.beeline.ru\"", "AT+CGDCONT=1,\"IP\",\"internet.beeline.ru\"\r\r\nOK\r\n"},
        {"AT+CGDCONT=1,\"IP\",\"\"", "AT+CGDCONT=1,\"IP\",\"\"\r\r\nOK\r\n"},
        {"AT+CGDCONT?", "AT+CGDCONT?\r\r\n+CGDCONT: 1,\"IP\",\"\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n"},
        {"ATD*99***1#", "ATD*99***1#\r\r\nCONNECT\r\n"},
        {"ATD*100#", "ATD*100#\r\r\nNO CARRIER\r\n"},
        {"ATH", "ATH\r\r\nOK\r\n"},
        {"AT+CSQ=?", "AT+CSQ=?\r\r\nOK\r\n"},
        {"ATE0", "ATE0\r\r\nOK\r\n"}, // echoed: echo was still on when the line came in
        {"AT+XYZ", "AT+XYZ\r\r\nERROR\r\n"},
        {"AT+CSQ;+XYZ;+CPIN?", "AT+CSQ;+XYZ;+CPIN?\r\r\n+CSQ: 17,99\r\n\r\nERROR\r\n"},
        {"hello", "hello\r"}, // no AT: only the echo
    };
    for (const auto& c : cases) {
        Host host;
        // A fresh Host per case keeps state that a line changes, such as ATE0 or ZOPRT=6, out of
        // the following cases.
        EXPECT_EQ(host.ask(c.line), c.reply) << c.line;
    }
}

// The program cuts its values out of these replies; the cuts must give the usual values.
TEST(SimulatedModem, TheProgramsCutsReadItsReplies) {
    using V = CutVariant;
    struct Case {
        const char* line;
        V variant;
        const char* marker;
        const char* end;
        // The cases, not the variant letters, fix each cut. F starts after "Q:" and its space and
        // stops at the first comma, giving 17. A keeps the marker's letter and runs across inner
        // line ends up to the text before the final empty line and OK.
        const char* value;
    } cases[] = {
        {"AT+CSQ", V::F, "Q:", ",", "17"},
        {"AT+ZDON?", V::H, "N:", ",", "Beeline"},
        {"AT+ZPAS?", V::C, "S:", ",", "HSDPA"},
        {"AT+CPIN?", V::E, "N:", "\r", "READY"},
        {"AT+CLCK=\"SC\",2", V::E, "K:", "\r", "0"},
        {"AT+CMGR=1", V::B, "\"\r\n", "\r", "Welcome to the Beeline network\r\n\r\n"},
        {"AT+CMGR=1", V::G, "\",\"", ",", "Beeline"},
        {"AT+CMGR=0", V::G, "\",\"", ",", "+79161234567"},
        {"ATI", V::A, "M", "\r",
         "Manufacturer: ZTE INCORPORATED\r\nModel: MF626\r\nRevision: BD_BLNP673A2V1.0.0B09\r\n"
         "IMEI: 356789012345674\r\n+GCAP: +CGSM,+DS,+ES"},
    };
    for (const auto& c : cases) {
        Host host;
        // Each cut reads the whole reply, echo included, as the program receives it.
        EXPECT_EQ(CutReply(c.variant, host.ask(c.line), c.marker, c.end), c.value) << c.line;
    }
}

TEST(SimulatedModem, WrongPinsCountDownToThePukAndThePukSetsANewPin) {
    Host host;
    // With echo off a reply begins with the CR LF before its first result line.
    host.modem.setEcho(false);
    host.modem.setPinLock(true);
    EXPECT_EQ(host.ask("AT+CPIN?"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    // While the PIN is wanted, commands that need the SIM get error 11.
    EXPECT_EQ(host.ask("AT+CPMS=\"SM\""), "\r\n+CME ERROR: 11\r\n");
    EXPECT_EQ(host.ask("AT+CUSD=1,*100#,15"), "\r\n+CME ERROR: 11\r\n");
    EXPECT_EQ(host.ask("AT+CSQ"), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"); // needs no SIM

    // A wrong PIN spends one of three attempts.
    EXPECT_EQ(host.ask("AT+CPIN=0000"), "\r\n+CME ERROR: 16\r\n");
    EXPECT_EQ(host.modem.pinAttemptsLeft(), 2);
    EXPECT_EQ(host.ask("AT+CPIN="), "\r\n+CME ERROR: 16\r\n"); // refused by the stick: no attempt spent
    EXPECT_EQ(host.modem.pinAttemptsLeft(), 2);
    // The right PIN, 1234 by default as the lock test below also uses, restores the count to 3.
    EXPECT_EQ(host.ask("AT+CPIN=1234"), "\r\nOK\r\n");
    EXPECT_EQ(host.modem.pinAttemptsLeft(), 3);
    EXPECT_EQ(host.ask("AT+CPIN?"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");

    // Three wrong PINs, here through the lock command: the SIM wants its PUK.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(host.ask("AT+CLCK=\"SC\",0,\"9999\""), "\r\n+CME ERROR: 16\r\n");
    // The third wrong PIN through CLCK leaves the SIM wanting its PUK.
    EXPECT_EQ(host.modem.simState(), SimulatedModem::SimState::AskingPuk);
    EXPECT_EQ(host.ask("AT+CPIN?"), "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+CPMS=\"SM\""), "\r\n+CME ERROR: 12\r\n");
    // A PIN alone is refused with error 12 in this state; the PUK form takes the PUK first and the
    // new PIN second.
    EXPECT_EQ(host.ask("AT+CPIN=1234"), "\r\n+CME ERROR: 12\r\n");
    EXPECT_EQ(host.ask("AT+CPIN=11111111,4321"), "\r\n+CME ERROR: 16\r\n");
    // A wrong PUK spends one of ten attempts.
    EXPECT_EQ(host.modem.pukAttemptsLeft(), 9);
    // The counters read 0 PIN attempts and 9 PUK attempts.
    EXPECT_EQ(host.ask("AT+ZPINPUK?"), "\r\n+ZPINPUK: 0,9\r\n\r\nOK\r\n");
    // The right PUK restores ten attempts and makes 4321 the PIN, which the next lines use to turn
    // the lock off.
    EXPECT_EQ(host.ask("AT+CPIN=12345678,4321"), "\r\nOK\r\n");
    EXPECT_EQ(host.modem.pukAttemptsLeft(), 10);
    EXPECT_EQ(host.ask("AT+CLCK=\"SC\",0,\"4321\""), "\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+CLCK=\"SC\",2"), "\r\n+CLCK: 0\r\n\r\nOK\r\n");
    EXPECT_FALSE(host.modem.pinLock());
}

TEST(SimulatedModem, AnExhaustedPukBlocksTheSim) {
    Host host;
    host.modem.setEcho(false);
    host.modem.setSimState(SimulatedModem::SimState::AskingPuk);
    // Ten wrong PUKs use up every attempt.
    for (int i = 0; i < 10; ++i) host.ask("AT+CPIN=00000000,1111");
    EXPECT_EQ(host.modem.simState(), SimulatedModem::SimState::Blocked);
    // A blocked SIM answers even the status query with error 13 and refuses the PUK that worked
    // before.
    EXPECT_EQ(host.ask("AT+CPIN?"), "\r\n+CME ERROR: 13\r\n");
    EXPECT_EQ(host.ask("AT+CPIN=12345678,1111"), "\r\n+CME ERROR: 13\r\n");
}

TEST(SimulatedModem, TheLockAsksForThePinAfterAPowerUp) {
    Host host;
    // Turning the lock on does not ask for the PIN at once: the status stays READY until the power
    // cycle.
    host.ask("AT+CLCK=\"SC\",1,\"1234\"");
    host.ask("ATE0");
    EXPECT_EQ(host.ask("AT+CPIN?"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
    // Unplug and plugIn act as a power cycle: the lock now asks for the PIN and echo is back to
    // its default.
    host.modem.unplug();
    host.modem.plugIn();
    EXPECT_EQ(host.ask("AT+CPIN?"), "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"); // echo is back on
}

TEST(SimulatedModem, ReadingMarksAMessageReadAndDeleteRemovesTheReadOnes) {
    Host host;
    host.modem.setEcho(false);
    host.modem.addSms("+79031112233", "24/03/17,09:00:00+12", "Hi", false);
    // Three stock messages plus the one added, which takes slot 3.
    EXPECT_EQ(host.modem.smsCount(), 4u);
    host.ask("AT+CMGR=0");
    // The first read of slot 0 marks it read, so this second read shows REC READ.
    const std::string again = host.ask("AT+CMGR=0");
    EXPECT_NE(again.find("\"REC READ\""), std::string::npos) << again;
    // Flag 1 deletes every read message: only slot 0 had been read, so 3 of 20 slots remain used.
    EXPECT_EQ(host.ask("AT+CMGD=1,1"), "\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+CPMS=\"SM\""), "\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n");
    // An empty slot answers with OK alone.
    EXPECT_EQ(host.ask("AT+CMGR=0"), "\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+CMGR=3"),
              "\r\n+CMGR: \"REC UNREAD\",\"+79031112233\",,\"24/03/17,09:00:00+12\"\r\nHi\r\n\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+CMGD=1"), "\r\nOK\r\n");
    // Flag 4 removes all that remain, slots 2 and 3 here, whatever the index.
    EXPECT_EQ(host.ask("AT+CMGD=0,4"), "\r\nOK\r\n");
    EXPECT_EQ(host.modem.smsCount(), 0u);
}

TEST(SimulatedModem, UssdAnswersComeLaterAsUcs2Hex) {
    Host host;
    host.modem.setEcho(false);
    // The answer is due 1500 ms after the command.
    host.modem.setUssdDelay(1500);
    EXPECT_EQ(host.ask("AT+CUSD=1,*100#,15"), "\r\nOK\r\n");
    // ask ends its window at 100 ms and this one ends at 1100, before the answer is due; the next
    // ends at 2100 and gets it.
    EXPECT_EQ(host.collect(1000), "");
    EXPECT_EQ(host.collect(1000),
              "\r\n+CUSD: 0,\"04110430043B0430043D0441003A0020003100320033002E003400350020"
              "0440002E\",72\r\n");

    // Each character of the answer becomes four hex digits, so the two letters give eight.
    host.modem.setUssdAnswer("*111#", "ok");
    host.ask("AT+CUSD=1,*111#,15");
    EXPECT_EQ(host.collect(2000), "\r\n+CUSD: 0,\"006F006B\",72\r\n");

    host.ask("AT+CUSD=1,*999#,15"); // the network answers codes it does not know too
    EXPECT_NE(host.collect(2000).find("+CUSD: 0,\"041D0435"), std::string::npos);

    host.ask("AT+ZOPRT=6");
    // With the radio off, a USSD request is refused at once with error 30.
    EXPECT_EQ(host.ask("AT+CUSD=1,*100#,15"), "\r\n+CME ERROR: 30\r\n");
}

TEST(SimulatedModem, RadioAndModeChangeWhatTheNetworkReports) {
    Host host;
    host.modem.setEcho(false);
    host.ask("AT+CREG=1;+CGREG=1");
    // With registration reports on, switching the radio off adds both unsolicited lines, with
    // status 0, after the OK.
    EXPECT_EQ(host.ask("AT+ZOPRT=6"), "\r\nOK\r\n\r\n+CREG: 0\r\n\r\n+CGREG: 0\r\n");
    // No signal is reported as 99.
    EXPECT_EQ(host.ask("AT+CSQ"), "\r\n+CSQ: 99,99\r\n\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"No Service\",\"CS_ONLY\"\r\n\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+ZOPRT=5"), "\r\nOK\r\n");
    // Back on the air, the stick searches before it has a cell again.
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"No Service\",\"CS_ONLY\"\r\n\r\nOK\r\n");
    // Signal is back at once, but registration comes later.
    EXPECT_EQ(host.ask("AT+CSQ"), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
    // The registration lines arrive within the next two seconds.
    EXPECT_EQ(host.collect(2000), "\r\n+CREG: 1\r\n\r\n+CGREG: 1\r\n");
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"HSDPA\",\"CS_PS\"\r\n\r\nOK\r\n");

    // A new mode: searching again, then the type the mode allows on this network.
    host.ask("AT+ZSNT=1,0,0");
    EXPECT_EQ(host.modem.radioMode(), 1);
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"No Service\",\"CS_ONLY\"\r\n\r\nOK\r\n");
    EXPECT_EQ(host.ask("AT+ZDON?"), "\r\n+ZDON: \"\",\"\",\"\",\"ROAM_OFF\"\r\n\r\nOK\r\n");
    // After the search, the new mode gives the network type that mode allows here.
    host.collect(1500);
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"GPRS/EDGE\",\"CS_PS\"\r\n\r\nOK\r\n");
    host.ask("AT+ZSNT=1,0,0"); // the same mode again changes nothing
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"GPRS/EDGE\",\"CS_PS\"\r\n\r\nOK\r\n");
    host.modem.setNetworkType("GPRS/EDGE");
    host.ask("AT+ZSNT=2,0,0");
    host.collect(1500);
    // With the network set to GPRS/EDGE, mode 2 finds no service, still reported as CS_PS.
    EXPECT_EQ(host.ask("AT+ZPAS?"), "\r\n+ZPAS: \"No Service\",\"CS_PS\"\r\n\r\nOK\r\n");
}

TEST(SimulatedModem, LatencySplitAndOrder) {
    SimulatedModem modem;
    modem.setLatency(50);
    modem.setSplitReplies(true, 30);
    modem.receive("AT+CSQ\r\n", 1000);
    // Received at 1000 with 50 ms latency, the first half is due at 1050 and the second 30 ms
    // later, at 1080.
    EXPECT_EQ(modem.nextDue(), 1050);
    EXPECT_TRUE(modem.takeDue(1049).empty());
    const auto first = modem.takeDue(1050);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(modem.nextDue(), 1080);
    const auto second = modem.takeDue(1080);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0] + second[0], "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
    // The 28-byte reply is cut at 14.
    EXPECT_EQ(first[0].size(), second[0].size()); // split in the middle

    // A later command with less latency still answers after the earlier one.
    modem.setSplitReplies(false);
    modem.receive("AT\r", 2000);
    modem.setLatency(0);
    // This command has no latency, yet it is queued behind the AT received a millisecond before.
    modem.receive("ATI\r", 2001);
    const auto both = modem.takeDue(3000);
    ASSERT_EQ(both.size(), 2u);
    // A command ended by CR alone is answered too.
    EXPECT_EQ(both[0], "AT\r\r\nOK\r\n");
    EXPECT_EQ(both[1].substr(0, 4), "ATI\r");
}

TEST(SimulatedModem, SplitsAReplyWhereTheTestChooses) {
    using S = SimulatedModem::SplitAt;
    struct Case {
        S at;
        const char* line;
        const char* first;
    } cases[] = {
        {S::AfterEcho, "AT+CSQ", "AT+CSQ\r"},
        {S::AfterFirstLine, "AT+CMGR=1", "AT+CMGR=1\r\r\n+CMGR: \"REC UNREAD\",\"Beeline\",,\"24/03/16,18:40:33+12\"\r\n"},
        {S::AfterFirstLine, "AT+CMGR=2",
         "AT+CMGR=2\r\r\n+CMGR: \"REC UNREAD\",\"04110438043B04300439043D\",,\"24/03/17,09:15:00+12\"\r\n"},
        {S::Middle, "AT+CSQ", "AT+CSQ\r\r\n+CSQ:"},
    };
    for (const auto& c : cases) {
        SimulatedModem modem;
        // Each case splits one reply into two chunks 30 ms apart, so the takeDue at 1000 gets
        // both; Middle cuts the 28-byte CSQ reply after its first 14 bytes.
        modem.setSplitReplies(true, 30, c.at);
        modem.receive(std::string(c.line) + "\r\n", 0);
        const auto first = modem.takeDue(1000);
        ASSERT_EQ(first.size(), 2u) << c.line;
        EXPECT_EQ(first[0], c.first) << c.line;
    }
    // An unsolicited +CUSD line comes in two halves whatever the reply's split point.
    SimulatedModem modem;
    modem.setSplitReplies(true, 30, S::AfterFirstLine);
    modem.setEcho(false);
    modem.setUssdDelay(100);
    modem.receive("AT+CUSD=1,*100#,15\r\n", 0);
    const auto chunks = modem.takeDue(1000);
    // With echo off, the OK reply still comes in two chunks, and the CUSD line comes in two more,
    // cut at its middle.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[2].size(), chunks[3].size());
    EXPECT_EQ((chunks[2] + chunks[3]).substr(0, 10), "\r\n+CUSD: 0");
}

TEST(SimulatedModem, UnsolicitedSilenceUnansweredAndUnplug) {
    SimulatedModem modem;
    std::vector<std::int64_t> wakeUps;
    // The callback receives the due time of each output as it is scheduled.
    modem.setOutputScheduled([&](std::int64_t due) { wakeUps.push_back(due); });

    modem.injectUnsolicited(500, "+ZUSIMR:2");
    EXPECT_EQ(wakeUps, std::vector<std::int64_t>{500});
    EXPECT_TRUE(modem.takeDue(499).empty());
    // An unsolicited line is framed with CR LF and is due at the time given.
    EXPECT_EQ(modem.takeDue(500), std::vector<std::string>{"\r\n+ZUSIMR:2\r\n"});

    modem.setSilent(true);
    modem.receive("AT+CSQ\r\n", 600);
    // A silent modem takes the command and logs it, but schedules no output.
    EXPECT_FALSE(modem.nextDue());
    modem.setSilent(false);

    // The name matches whatever its case, so AT+ZPAS? gets only its echo.
    modem.setUnanswered("+zpas", true);
    modem.receive("AT+ZPAS?\r\n", 700);
    EXPECT_EQ(modem.takeDue(800), std::vector<std::string>{"AT+ZPAS?\r"});

    modem.receive("AT\r\n", 900);
    // Unplugging drops the reply to the AT received at 900.
    modem.unplug();
    EXPECT_FALSE(modem.plugged());
    EXPECT_FALSE(modem.nextDue()); // what was on its way is lost
    modem.receive("AT\r\n", 1000);
    // While unplugged, input is ignored and not logged.
    EXPECT_FALSE(modem.nextDue());

    const std::vector<std::string> log = {"AT+CSQ", "AT+ZPAS?", "AT"};
    // The log holds each command line received while plugged in, silent and unanswered ones
    // included, without its line end.
    EXPECT_EQ(modem.commandLog(), log);
}

} // namespace
} // namespace korvelin::sim
