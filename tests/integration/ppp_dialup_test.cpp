/*
 * Exercises the Linux dial-up path from several sides. pppdCommand() turns an entry and dial
 * values into pppd's arguments, environment and password, or a refusal. The shipped peers file and
 * chat script are checked as parsed option words, and the chat script is run against a simulated
 * modem. PppDialUp runs on a fake machine in a temporary tree whose pppd is a shell script that
 * records what it was given. PppMachine builds that machine in SetUp() and can build it again; its
 * tests work through connect(), connections() and a clock moved by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/form1.h"
#include "app/registry_access.h"
#include "app/text.h"
#include "platform/common/device_classes_view.h"
#include "platform/linux/ports_folder.h"
#include "platform/linux/ppp_dialup.h"
#include "platform/linux/pppd_command.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "tests/integration/temp_tree.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using test_support::TempTree;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Folder of the pppd files as shipped, given to the build as KORVELIN_PPP_FILES.
const std::string kShipped = KORVELIN_PPP_FILES;
// The init line the modem key holds as UserInit; it reaches chat as KORVELIN_INIT.
const std::string kApnLine = "AT+CGDCONT=1,\"IP\",\"internet\"";

// The entry as the connect command writes it.
DialEntry connectEntry() {
    // Each bit here shows in pppd's arguments in the first test: clearing RemoteDefaultGateway
    // drops defaultroute, and clearing the compression bits adds novj and noccp.
    DialEntry e;
    e.options = kEntryIpHeaderCompression | kEntryRemoteDefaultGateway | kEntryDisableLcpExtensions |
                kEntryModemLights | kEntrySoftwareCompression | kEntryShowDialingProgress;
    e.options2 = kEntry2SecureFileAndPrint | kEntry2SecureClientForMsNet | kEntry2DontNegotiateMultilink |
                 kEntry2ReconnectIfDropped;
    // Country 7 is both the country id and its code.
    e.countryId = e.countryCode = 7;
    e.localPhoneNumber = "*99***1#";
    // All-zero addresses, unused while kEntrySpecificIpAddress is clear; the first test sets the
    // bit before giving ipAddress a value.
    e.ipAddress = e.dnsAddress = e.dnsAltAddress = e.winsAddress = e.winsAltAddress = "0.0.0.0";
    e.netProtocols = kNetworkProtocolIp;
    e.framingProtocol = kFramingPpp;
    e.deviceType = "Modem";
    e.deviceName = "ZTE Proprietary USB Modem";
    e.dialMode = kDialModeDialAll;
    e.idleDisconnectSeconds = kIdleDisconnectDisabled;
    e.type = kEntryTypePhone;
    e.encryptionType = kEncryptionOptional;
    // A redialCount of 10 and a redialPause of 5 become maxfail 11 and holdoff 5 in pppd's
    // arguments.
    e.redialCount = 10;
    e.redialPause = 5;
    return e;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to about 5 s, in real time, for `done`.
bool eventually(const std::function<bool()>& done) {
    // Five hundred tries, 10 ms apart. done() is asked once more after the loop, so the answer
    // matches the last state even when time ran out.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// The options of a pppd options file: words, and quoted strings as one option each.
std::vector<std::string> optionWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (std::size_t at = 0; at < line.size();) {
            const char c = line[at];
            // A # only at the start of a word ends the line; a # inside a word stays part of it.
            if (c == '#') break;
            if (c == ' ' || c == '\t') {
                ++at;
                continue;
            }
            if (c == '\'' || c == '"') {
                const std::size_t close = line.find(c, at + 1);
                // The quotes are dropped and the text between them, spaces included, is one word;
                // an empty pair gives an empty word, as chat scripts use.
                words.push_back(line.substr(at + 1, close - at - 1));
                at = close + 1;
                continue;
            }
            // find_first_of gives npos on the last word of a line; min clamps it to the line's
            // size.
            const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

// ---- pppd's command ----

TEST(PppdCommand, TheConnectEntryBecomesThisArgumentListWithThePasswordOnlyInThePipe) {
    // Fields in order: entry, device, number, init line, login, password. The password holds a
    // space and a quote to show that it reaches pppd unchanged.
    PppDial dial{connectEntry(), "/dev/ttyUSB2", "*99***1#", kApnLine, "mts", "pa ss\"word"};
    const PppdCommandOrRefusal c = pppdCommand(PppFiles{}, dial);
    ASSERT_EQ(c.refusal, "");
    // The default PppFiles name the installed peers file, so it is reached with call korvelin. The
    // password appears only as passwordfd 3, the descriptor pppd reads it from.
    EXPECT_THAT(c.command.arguments,
                ElementsAre("/usr/sbin/pppd", "call", "korvelin", "/dev/ttyUSB2", "user", "mts", "passwordfd", "3",
                            "noipdefault", "usepeerdns", "defaultroute", "persist", "maxfail", "11", "holdoff", "5"));
    // Number and init line go to the chat script through the environment, under a fixed PATH,
    // rather than as arguments.
    EXPECT_THAT(c.command.environment, ElementsAre("PATH=/usr/sbin:/usr/bin:/sbin:/bin", "KORVELIN_NUMBER=*99***1#",
                                                   "KORVELIN_INIT=" + kApnLine));
    EXPECT_EQ(c.command.password, "pa ss\"word");

    // No login: no "user"; no UserInit on the stick: a bare AT, which still answers OK; the
    // entry's other settings switched; a peers file outside pppd's folder is named by path.
    dial.userName = "";
    dial.initLine = "";
    dial.entry.options = kEntrySpecificIpAddress | kEntrySpecificNameServers;
    dial.entry.ipAddress = "10.0.0.7";
    dial.entry.options2 = 0;
    dial.entry.redialCount = 0;
    dial.entry.idleDisconnectSeconds = 600;
    // A peers path outside pppd's folder goes as file followed by its path, in place of call and a
    // name.
    const PppdCommandOrRefusal other = pppdCommand(PppFiles{"/usr/sbin/pppd", "/tmp/x/korvelin", "/tmp/x/chat"}, dial);
    EXPECT_THAT(other.command.arguments,
                ElementsAre("/usr/sbin/pppd", "file", "/tmp/x/korvelin", "/dev/ttyUSB2", "passwordfd", "3",
                            "10.0.0.7:", "novj", "noccp", "maxfail", "1", "holdoff", "5", "idle", "600"));
    // An empty init line becomes a bare AT.
    EXPECT_EQ(other.command.environment.back(), "KORVELIN_INIT=AT");
}

TEST(PppdCommand, RefusesEveryValueThatWouldChangeWhatPppdOrTheModemIsTold) {
    struct Case {
        const char* what;
        std::function<void(PppDial&)> spoil;
    };
    // Each case spoils one field of a dial that is otherwise accepted.
    const Case cases[] = {
        {"relative device", [](PppDial& d) { d.device = "ttyUSB2"; }},
        {"device with a space", [](PppDial& d) { d.device = "/dev/tty USB2"; }},
        {"device climbing up", [](PppDial& d) { d.device = "/dev/../etc/passwd"; }},
        {"empty number", [](PppDial& d) { d.number = ""; }},
        {"number with a command", [](PppDial& d) { d.number = "*99#;ATH"; }},
        {"init line with CR", [](PppDial& d) { d.initLine = "AT\rATD112"; }},
        {"init line with a chat escape", [](PppDial& d) { d.initLine = "AT\\K"; }},
        {"init line not ASCII", [](PppDial& d) { d.initLine = "AT+CGDCONT=1,\"IP\",\"\xE8\""; }},
        {"init line too long", [](PppDial& d) { d.initLine = "AT" + std::string(199, 'A'); }},
        {"login with a line end", [](PppDial& d) { d.userName = "mts\nnoauth"; }},
        {"login with a carriage return", [](PppDial& d) { d.userName = "mts\r"; }},
        {"login with a NUL", [](PppDial& d) { d.userName = std::string("mts\0x", 5); }},
        {"login too long", [](PppDial& d) { d.userName = std::string(256, 'u'); }},
        {"password with a NUL", [](PppDial& d) { d.password = std::string("ab\0cd", 5); }},
        {"password too long for the plugin", [](PppDial& d) { d.password = std::string(256, 'p'); }},
        {"specific IP address damaged", [](PppDial& d) {
             // The address is checked only while the specific-address bit is set, so the bit is
             // set first; 256 is out of an octet's range.
             d.entry.options |= kEntrySpecificIpAddress;
             d.entry.ipAddress = "10.0.0.256";
         }},
        {"redial count out of range", [](PppDial& d) { d.entry.redialCount = 1000; }},
    };
    for (const Case& c : cases) {
        PppDial dial{connectEntry(), "/dev/ttyUSB2", "*99***1#", kApnLine, "mts", "mts"};
        c.spoil(dial);
        const PppdCommandOrRefusal result = pppdCommand(PppFiles{}, dial);
        // Every refusal carries the connection-not-started prefix and leaves the argument list
        // empty.
        EXPECT_THAT(result.refusal, HasSubstr("korvelin: соединение не начато: ")) << c.what;
        EXPECT_THAT(result.command.arguments, IsEmpty()) << c.what;
    }
    // What the modem and the network get as they are stays allowed.
    PppDial edge{connectEntry(), "/dev/serial/by-id/usb-ZTE_MF626-if03-port0", "*99***1#",
                 "AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"", "gdata.ru_1", std::string(255, '\x01')};
    EXPECT_EQ(pppdCommand(PppFiles{}, edge).refusal, "");
    // pppd gets the login as one argument of its own, so an operator's login goes as it is:
    // spaces, quotes, an address, Cyrillic letters (Windows-1251), the longest pppd keeps.
    for (const std::string& login : {std::string("mts mts"), std::string("user@\"beeline\""), std::string("\xEC\xF2\xF1"),
                                    std::string(255, 'u')}) {
        PppDial dial{connectEntry(), "/dev/ttyUSB2", "*99***1#", kApnLine, login, "mts"};
        const PppdCommandOrRefusal c = pppdCommand(PppFiles{}, dial);
        EXPECT_EQ(c.refusal, "") << login;
        // Contains shows that the login is one whole argument, neither split nor quoted.
        EXPECT_THAT(c.command.arguments, testing::Contains(login)) << login;
    }
}

// ---- the files as shipped ----

TEST(PppShippedFiles, ThePeersFileHoldsOnlyWhatMustComeFromRootAndDialsThroughTheShippedScript) {
    // A default-made PppFiles names the installed places.
    const PppFiles installed;
    EXPECT_EQ(installed.peers, "/etc/ppp/peers/korvelin");
    EXPECT_EQ(installed.chatScript, "/etc/ppp/korvelin-chat");
    // The connect option is one quoted word: chat with the script, the number as \T and the init
    // line as \U, both taken from the environment pppdCommand() sets.
    const std::string connect = "/usr/sbin/chat -v -f " + installed.chatScript +
                                " -T \"$KORVELIN_NUMBER\" -U \"$KORVELIN_INIT\"";
    // Only these options live in the root-owned peers file; everything the entry decides comes as
    // arguments.
    EXPECT_THAT(optionWords(readFile(kShipped + "/korvelin")),
                ElementsAre("nodetach", "noauth", "replacedefaultroute", "plugin", "passwordfd.so", "connect", connect));
    // The stick's init line goes before the dial, and only CONNECT ends it well.
    EXPECT_THAT(optionWords(readFile(kShipped + "/korvelin-chat")),
                ElementsAre("ABORT", "BUSY", "ABORT", "NO CARRIER", "ABORT", "NO DIALTONE", "ABORT", "NO ANSWER",
                            "ABORT", "ERROR", "TIMEOUT", "10", "", "AT", "OK", "\\U", "OK", "ATD\\T", "TIMEOUT", "60",
                            "CONNECT", "\\c"));
}

#ifdef KORVELIN_MODEM_SIM
// The connect line of the shipped peers file, with the shipped chat script, run by a shell on
// the simulated stick's pty as pppd runs it: standard input and output on the modem port and
// the environment pppdCommand() gives.
struct ChatOnModemSim : ::testing::Test {
    // Holds the simulator's config folder and its transcript.
    TempTree tree;
    QProcess tool;
    std::string pty;

    // The simulator's config goes under the tree, so its COM5 setting stays inside the test. Its
    // first line of output is the pty path that chat talks on.
    void SetUp() override {
        if (::access("/usr/sbin/chat", X_OK) != 0) GTEST_SKIP() << "chat (package ppp) is not installed";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((tree / "config").string()));
        tool.setProcessEnvironment(environment);
        tool.start(KORVELIN_MODEM_SIM, {"--port", "COM5", "--log", QString::fromStdString((tree / "log").string())});
        ASSERT_TRUE(tool.waitForStarted(5000));
        ASSERT_TRUE(tool.waitForReadyRead(5000));
        pty = tool.readLine().trimmed().toStdString();
    }
    void TearDown() override {
        // Terminate, then wait up to 5 s, so no simulator outlives its test.
        tool.terminate();
        tool.waitForFinished(5000);
    }

    // chat's exit status.
    int runConnectLine(const std::string& initLine) {
        // The last option word is the connect line; the installed script path in it is swapped for
        // the shipped copy, so the script need not be installed.
        const std::vector<std::string> words = optionWords(readFile(kShipped + "/korvelin"));
        std::string line = words.back();
        line.replace(line.find(PppFiles{}.chatScript), PppFiles{}.chatScript.size(), kShipped + "/korvelin-chat");
        // Only the environment is taken from pppdCommand(). Login and password are empty, and the
        // device argument is not used, because the shell is wired to the pty.
        const PppdCommandOrRefusal command =
            pppdCommand(PppFiles{}, {connectEntry(), "/dev/ttyUSB2", "*99***1#", initLine, "", ""});
        // A fresh environment rather than the system's, so chat sees only what pppdCommand()
        // gives, as it would under pppd.
        QProcessEnvironment environment;
        // Each entry is split at its first '=', so a value holding '=' itself, as the APN line
        // does, stays whole.
        for (const std::string& e : command.command.environment) {
            const std::size_t equals = e.find('=');
            environment.insert(QString::fromStdString(e.substr(0, equals)), QString::fromStdString(e.substr(equals + 1)));
        }
        QProcess shell;
        shell.setProcessEnvironment(environment);
        shell.setStandardInputFile(QString::fromStdString(pty));
        // Output is appended to the same pty that feeds standard input, since chat reads and
        // writes the modem through both.
        shell.setStandardOutputFile(QString::fromStdString(pty), QIODevice::Append);
        shell.start("/bin/sh", {"-c", QString::fromStdString(line)});
        EXPECT_TRUE(shell.waitForFinished(30000));
        return shell.exitCode();
    }
    // What the stick received, or what it answered, as the tool's transcript shows it: the
    // blocks of one direction joined, since a busy machine hands chat's bytes over in pieces.
    std::string received() const { return joined(" > "); }
    std::string answered() const { return joined(" < "); }
    // Each transcript line holding the arrow adds what follows it; lines of the other direction
    // add nothing.
    std::string joined(const std::string& arrow) const {
        std::istringstream log(readFile(tree / "log"));
        std::string all;
        for (std::string line; std::getline(log, line);)
            if (const std::size_t at = line.find(arrow); at != std::string::npos) all += line.substr(at + arrow.size());
        return all;
    }
};

TEST_F(ChatOnModemSim, ReachesConnectWithTheApnLineSentBeforeTheDial) {
    EXPECT_EQ(runConnectLine(kApnLine), 0);
    const std::string log = received();
    // The transcript writes CR as the two characters \r, hence the escaped backslash in each
    // search.
    const std::size_t at = log.find("AT\\r");
    const std::size_t apn = log.find("AT+CGDCONT=1,\"IP\",\"internet\"\\r");
    const std::size_t dial = log.find("ATD*99***1#\\r");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_NE(apn, std::string::npos) << log;
    ASSERT_NE(dial, std::string::npos) << log;
    // The order shows the bare AT first, then the init line, then the dial.
    EXPECT_LT(at, apn);
    EXPECT_LT(apn, dial);
    // The tool writes its transcript after it has answered: on a busy machine, a moment later.
    eventually([&] { return answered().find("CONNECT") != std::string::npos; });
    EXPECT_THAT(answered(), HasSubstr("CONNECT"));
}

TEST_F(ChatOnModemSim, AnInitLineTheStickRefusesStopsBeforeTheDial) {
    // The stick refuses context 2, so chat meets ERROR, one of the script's ABORT strings, and
    // exits non-zero before ATD is sent.
    EXPECT_NE(runConnectLine("AT+CGDCONT=2,\"IP\",\"internet\""), 0);
    EXPECT_THAT(received(), AllOf(HasSubstr("AT+CGDCONT=2"), Not(HasSubstr("ATD"))));
}
#endif

// ---- the dial-up service ----

// A machine in a temporary folder: the stick's modem class key (COM5 on a device), the
// shipped pppd files, sysfs and /run, and in place of pppd a script that writes down what it
// was given and then waits for its signal.
struct PppMachine : ::testing::Test {
    TempTree tree;
    sim::SimRegistry registry;
    // The time PppDialUp reads through its clock callback; tests move it by hand to cross the
    // hang-up grace.
    std::int64_t clockMs = 0;
    // Lines PppDialUp reports for the user, one per message.
    std::vector<std::string> reported;
    // States passed to the dial's progress callback, in the order they came.
    std::vector<std::uint32_t> progress;
    PppDialUp::Paths paths;
    std::unique_ptr<PppDialUp> dialup;

    void SetUp() override {
        // Two interfaces are listed, on COM3 and COM5; the dial reaches its port through COM5,
        // whose link is made below.
        registry.mount(RegistryRoot::LocalMachine, DeviceClassesView::kMountPoint,
                       std::make_shared<DeviceClassesView>([] {
                           return std::vector<DeviceClassesView::Interface>{
                               {false, "ZTE NMEA Device", "COM3"}, {true, "ZTE Proprietary USB Modem", "COM5"}};
                       }));
        // The modem key's UserInit becomes the KORVELIN_INIT that the fake pppd later finds in its
        // environment.
        writeTextValue(registry.openKey(RegistryRoot::LocalMachine, modemKey(), kKeyReadWrite, false).get(),
                       "UserInit", kApnLine);
        std::string error;
        // COM5 links to /dev/null, which becomes the device argument pppd gets.
        ASSERT_TRUE(linkPort((tree / "ports").string(), "COM5", "/dev/null", &error)) << error;
        fs::create_directories(tree / "out");
        fs::create_directories(tree / "sys/class/net");
        fs::create_directories(tree / "run");
        fs::copy_file(kShipped + "/korvelin", tree / "korvelin", fs::copy_options::overwrite_existing);
        fs::copy_file(kShipped + "/korvelin-chat", tree / "korvelin-chat", fs::copy_options::overwrite_existing);
        // The fake pppd ends at once with the status in out/exit when that file exists, and
        // ignores SIGTERM when out/ignore-term exists. Otherwise it records its arguments, command
        // line, environment, the targets of fd 3 and fd 47, and the password read from fd 3. It
        // then touches ready and execs sleep, keeping its pid.
        TempTree::write(tree / "pppd",
                        "#!/bin/sh\n"
                        "out='" + (tree / "out").string() + "'\n"
                        "[ -e \"$out/exit\" ] && exit \"$(cat \"$out/exit\")\"\n"
                        "[ -e \"$out/ignore-term\" ] && trap '' TERM\n"
                        "printf '%s\\n' \"$@\" > \"$out/args\"\n"
                        "cat /proc/$$/cmdline > \"$out/cmdline\"\n"
                        "cat /proc/$$/environ > \"$out/environ\"\n"
                        "readlink /proc/$$/fd/3 > \"$out/fd3\"\n"
                        "readlink /proc/$$/fd/47 > \"$out/fd47\" 2>/dev/null\n"
                        "cat <&3 > \"$out/password\"\n"
                        "touch \"$out/ready\"\n"
                        "exec sleep 30\n");
        // Owner read, write and execute; one refusal case below removes the execute bit.
        fs::permissions(tree / "pppd", fs::perms::owner_all);
        // In order: pppd, the peers file and the chat script, all inside the tree.
        paths.files = {(tree / "pppd").string(), (tree / "korvelin").string(), (tree / "korvelin-chat").string()};
        paths.sys = tree / "sys";
        paths.run = tree / "run";
        paths.phonebook = (tree / "config/korvelin/dialup.ini").string();
        paths.ports = (tree / "ports").string();
        // Cases that change paths or files call makeDialUp() again after their change.
        makeDialUp();
    }
    void TearDown() override {
        // No fake pppd outlives its test. Until it is waited for, its pid is no other process's.
        if (lastHandle > 0 && dialup->connectionState(lastHandle) == PppDialUp::kStateConnectDevice)
            ::kill(static_cast<pid_t>(lastHandle), SIGKILL);
        // Then wait until PppDialUp sees the end, so no fake pppd runs on beside the next test.
        if (lastHandle) eventually([&] { return dialup->connectionState(lastHandle) != PppDialUp::kStateConnectDevice; });
    }

    static std::string modemKey() {
        // The modem class's first instance under the device classes mount, written as
        // mount\class\0000.
        return std::string(DeviceClassesView::kMountPoint) + "\\" + DeviceClassesView::kModemClass + "\\0000";
    }
    void makeDialUp() {
        // Both callbacks capture this, and the fixture owns dialup, so the fixture outlives them.
        dialup = std::make_unique<PppDialUp>(
            registry, paths, [this] { return clockMs; }, [this](const std::string& line) { reported.push_back(line); });
    }
    // The connect command's steps: the entry, the credentials, ConnectBPS, the dial.
    std::uint32_t connect(const std::string& login = "mts", const std::optional<std::string>& password = "mts") {
        // Every step works on the user's phone book and the entry "3G Modem".
        const std::string book = dialup->userPhonebook();
        EXPECT_EQ(dialup->writeEntry(book, "3G Modem", connectEntry()), 0u);
        dialup->setCredentials(book, "3G Modem", login, password);
        // ConnectBPS goes in as a plain phone-book value, after the entry is written.
        EXPECT_TRUE(dialup->writePhonebookValue(book, "3G Modem", "ConnectBPS", "3600000"));
        DialRequest request;
        request.entryName = "3G Modem";
        request.phoneNumber = "*99***1#";
        // lastHandle receives the handle; the return is the dial's result code, 0 when the dial
        // starts.
        return dialup->dial(book, request, lastHandle, [this](std::uint32_t state) { progress.push_back(state); });
    }
    std::vector<ConnectionRecord> connections() {
        std::vector<ConnectionRecord> list;
        // At most 8 records are asked for.
        dialup->enumerateConnections(list, 8);
        return list;
    }
    std::string out(const std::string& name) const { return readFile(tree / "out" / name); }

    // Zero until a dial gives a handle; TearDown checks it.
    ConnectionHandle lastHandle = 0;
};

TEST_F(PppMachine, ThePasswordReachesPppdOnAPipeAndNeitherItsArgumentsNorItsEnvironment) {
    const std::string password = "p4ss \"word\" 'x'";
    // A descriptor the program holds open across exec (a library's, say) stays out of pppd.
    TempTree::write(tree / "held", "");
    const int held = ::open((tree / "held").c_str(), O_RDONLY);
    ASSERT_EQ(::dup2(held, 47), 47);
    ASSERT_EQ(connect("mts", password), 0u);
    ::close(47);
    ::close(held);
    // Both descriptors were open while the dial started pppd. The ready file shows that the script
    // has written every record.
    ASSERT_TRUE(eventually([&] { return fs::exists(tree / "out/ready"); }));
    // readlink of a descriptor that is not open prints nothing, so an empty file means fd 47 was
    // not inherited.
    EXPECT_EQ(out("fd47"), "");
    EXPECT_GT(lastHandle, 0u);
    EXPECT_EQ(out("password"), password);
    // fd 3 is a pipe, so the password is never in a file.
    EXPECT_THAT(out("fd3"), HasSubstr("pipe:"));
    // The arguments begin with file and the peers path, because the peers file here lies outside
    // pppd's folder; /dev/null is the COM5 link's target.
    EXPECT_EQ(out("args"), "file\n" + paths.files.peers +
                               "\n/dev/null\nuser\nmts\npasswordfd\n3\nnoipdefault\nusepeerdns\ndefaultroute\n"
                               "persist\nmaxfail\n11\nholdoff\n5\n");
    // What the process list and its environment show.
    using namespace std::string_literals;
    // Exactly three NUL-separated entries: nothing of the test process's own environment reaches
    // pppd.
    EXPECT_EQ(out("environ"), "PATH=/usr/sbin:/usr/bin:/sbin:/bin\0KORVELIN_NUMBER=*99***1#\0KORVELIN_INIT="s + kApnLine +
                                  "\0"s);
    // Arguments in /proc/pid/cmdline are NUL-separated; the password is never among them.
    EXPECT_THAT(out("cmdline"), AllOf(HasSubstr("passwordfd"s + '\0' + "3"), Not(HasSubstr("p4ss"))));
    // Only the dialling state is reported, since the fake never makes an interface.
    EXPECT_THAT(progress, ElementsAre(PppDialUp::kStateConnectDevice));
    EXPECT_THAT(reported, IsEmpty());
}

TEST_F(PppMachine, TheDialIsListedFromItsStartAndAHangUpEndsItSilently) {
    ASSERT_EQ(connect(), 0u);
    // While dialling, the record carries the bare pid as its handle, with the entry, the device
    // and the user's phone book.
    const ConnectionRecord dialling{lastHandle, "3G Modem", "modem", "ZTE Proprietary USB Modem",
                                    dialup->userPhonebook(), 0};
    EXPECT_THAT(connections(), ElementsAre(dialling));
    EXPECT_EQ(dialup->connectionState(lastHandle), PppDialUp::kStateConnectDevice);

    // pppd makes its interface and brings it up: the link is listed in the dial's place, with
    // the interface's index added to the handle, and the dial's handle follows it.
    const auto makeLink = [&](int index) {
        // The files a sysfs interface folder holds, with the values of a PPP link that is up, plus
        // a pid file naming the dial's pid, which ties the link to the dial.
        const fs::path dir = tree / "sys/class/net/ppp0";
        TempTree::write(dir / "type", "512\n");
        TempTree::write(dir / "ifindex", std::to_string(index) + "\n");
        TempTree::write(dir / "flags", "0x1091\n");
        TempTree::write(dir / "operstate", "unknown\n");
        TempTree::write(tree / "run/ppp0.pid", std::to_string(lastHandle) + "\n");
        ConnectionRecord linked = dialling;
        // Index in the high 32 bits, pppd's pid in the low: index 12 with pid p gives (12 << 32) |
        // p.
        linked.handle = (ConnectionHandle(index) << 32) | lastHandle;
        return linked;
    };
    const fs::path ppp0 = tree / "sys/class/net/ppp0";
    const ConnectionRecord link12 = makeLink(12);
    EXPECT_THAT(connections(), ElementsAre(link12));
    EXPECT_EQ(dialup->connectionState(link12.handle), kConnectionConnected);
    // The dial's own handle, the bare pid, follows its link's state.
    EXPECT_EQ(dialup->connectionState(lastHandle), kConnectionConnected);
    EXPECT_THAT(progress, ElementsAre(PppDialUp::kStateConnectDevice, kConnectionConnected));

    // The link drops and pppd dials again: a new interface is a new connection.
    fs::remove_all(ppp0);
    // With the interface gone, the dial is listed again, since its pppd still runs.
    EXPECT_THAT(connections(), ElementsAre(dialling));
    // The old handle names an index that no longer exists, so it reads as disconnected while the
    // pid lives on.
    EXPECT_EQ(dialup->connectionState(link12.handle), kConnectionDisconnected);
    const ConnectionRecord link13 = makeLink(13);
    EXPECT_THAT(connections(), ElementsAre(link13));

    // A second dial while pppd holds the port is refused.
    ConnectionHandle second = 0;
    DialRequest request;
    request.entryName = "3G Modem";
    // The refusal comes with one report naming pppd's device; reported is cleared so the hang-up
    // can be checked for silence.
    EXPECT_EQ(dialup->dial(dialup->userPhonebook(), request, second, {}), 602u);
    EXPECT_THAT(reported, ElementsAre(HasSubstr("pppd уже работает на /dev/null")));
    reported.clear();

    // Waiting for ready means the signal arrives only after the script has written everything.
    ASSERT_TRUE(eventually([&] { return fs::exists(tree / "out/ready"); }));
    // Hanging up by the link's handle ends the dial's pppd.
    dialup->hangUp(link13.handle);
    fs::remove_all(ppp0); // the kernel removes the interface as pppd ends
    EXPECT_TRUE(eventually([&] { return dialup->connectionState(lastHandle) == kConnectionDisconnected; }));
    EXPECT_EQ(dialup->connectionState(link13.handle), kConnectionDisconnected);
    EXPECT_THAT(connections(), IsEmpty());
    // A hang-up ends with the disconnected state in progress and no report: it is not a failure.
    EXPECT_THAT(progress.back(), kConnectionDisconnected);
    EXPECT_THAT(reported, IsEmpty());
}

TEST_F(PppMachine, APppdThatIgnoresSigtermIsKilledOnceTheHangUpWaitIsOver) {
    TempTree::write(tree / "out/ignore-term", "");
    ASSERT_EQ(connect(), 0u);
    ASSERT_TRUE(eventually([&] { return fs::exists(tree / "out/ready"); }));
    dialup->hangUp(lastHandle);
    // One millisecond before the grace ends. The script ignores SIGTERM, and 300 ms of real time
    // show that no kill comes early.
    clockMs += PppDialUp::kHangUpGraceMs - 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(dialup->connectionState(lastHandle), PppDialUp::kStateConnectDevice);
    clockMs += 1;
    // The kill is sent from a state query once the clock has passed the grace, not from a timer of
    // its own.
    dialup->connectionState(lastHandle); // the wait is over: SIGKILL
    EXPECT_TRUE(eventually([&] { return dialup->connectionState(lastHandle) == kConnectionDisconnected; }));
    EXPECT_THAT(reported, IsEmpty());
}

TEST_F(PppMachine, APppdThatEndsByItselfSaysWhyOnceAndLeavesNoConnection) {
    // The fake ends at once with status 4, which is reported once as missing kernel PPP.
    TempTree::write(tree / "out/exit", "4");
    ASSERT_EQ(connect(), 0u);
    EXPECT_TRUE(eventually([&] { return dialup->connectionState(lastHandle) == kConnectionDisconnected; }));
    EXPECT_THAT(connections(), IsEmpty());
    EXPECT_THAT(reported, ElementsAre("korvelin: соединение прервано: ядро этой системы не поддерживает PPP (нет /dev/ppp)"));
    EXPECT_THAT(progress, ElementsAre(PppDialUp::kStateConnectDevice, kConnectionDisconnected));
}

// pppd's exit statuses (pppd(8), EXIT STATUS) in a user's words; a hang-up says nothing.
TEST(PppdEndReason, SaysWhatFailedInTheUsersWords) {
    const struct {
        int status;
        const char* says;
    } cases[] = {
        {0, ""},
        {5, ""},
        {2, "pppd не принял настройки; установлен ли файл /etc/ppp/peers/korvelin и принадлежит ли он root?"},
        {7, "нет доступа к порту модема; пользователь должен быть в группе dialout"},
        {8, "модем не ответил на набор номера (CONNECT); проверьте SIM-карту, APN и сигнал (сценарий /etc/ppp/korvelin-chat)"},
        {19, "сеть не приняла логин или пароль"},
        {16, "модем разорвал связь"},
        {1, "pppd завершился с кодом 1"},
    };
    // Statuses 0 and 5 give no text, so nothing is reported. Every other status gets the
    // connection-ended prefix, and a status with no words of its own names its code.
    for (const auto& c : cases)
        EXPECT_EQ(pppdEndReason(c.status, PppFiles{}), *c.says ? std::string("korvelin: соединение прервано: ") + c.says : "")
            << c.status;
}

TEST_F(PppMachine, ADialThatCannotStartIsRefusedWithOneLineAndStartsNothing) {
    struct Case {
        const char* why;
        std::function<void()> spoil;
        std::uint32_t result;
    };
    // Each case breaks one thing: no pppd, a pppd that cannot be run, a quote in the peers path, a
    // missing chat script, a missing port link, or a backslash in the modem's init line. Each
    // expects its refusal code and one report holding its text.
    const Case cases[] = {
        {"; установите пакет ppp", [&] { paths.files.pppd = (tree / "no-pppd").string(); }, 1157},
        {"могут только члены группы dip", [&] { fs::permissions(tree / "pppd", fs::perms::owner_read | fs::perms::owner_write); }, 1157},
        {"korvelin\"; установите файлы pppd", [&] { paths.files.peers = (tree / "peers/korvelin\"").string(); }, 1157},
        {"korvelin-chat2; установите файлы pppd", [&] { paths.files.chatScript = (tree / "korvelin-chat2").string(); }, 1157},
        {"нет порта модема для устройства", [&] { fs::remove(tree / "ports/COM5"); }, 633},
        {"содержит обратную косую черту", [&] {
             writeTextValue(registry.openKey(RegistryRoot::LocalMachine, modemKey(), kKeyReadWrite, false).get(),
                            "UserInit", "AT\\K");
         }, 87},
    };
    for (const Case& c : cases) {
        // SetUp() rewrites the files and paths over the same tree, undoing the last case;
        // makeDialUp() after the spoil hands the new dial-up the spoiled state.
        SetUp(); // a fresh machine for each case
        c.spoil();
        makeDialUp();
        reported.clear();
        EXPECT_EQ(connect(), c.result) << c.why;
        // No handle and no ready file: no process was started.
        EXPECT_EQ(lastHandle, 0u) << c.why;
        EXPECT_THAT(reported, ElementsAre(AllOf(HasSubstr("korvelin: соединение не начато: "), HasSubstr(c.why))));
        EXPECT_THAT(connections(), IsEmpty()) << c.why;
        EXPECT_FALSE(fs::exists(tree / "out/ready")) << c.why;
    }
    // A login that pppd could take for something else never reaches it.
    SetUp();
    // The SetUp just before also restores the UserInit that the backslash case spoiled.
    reported.clear();
    // A line end in the login is refused before any process starts, with a report that names the
    // login.
    EXPECT_EQ(connect("mts\nnoauth"), 87u);
    EXPECT_THAT(reported, ElementsAre(HasSubstr("логин")));
}

// Whether a link carries the default route is the kernel's choice: of the default routes that
// are up, the one of the lowest metric. A table that cannot be read, or a handle that is no
// listed link, tells nothing.
TEST_F(PppMachine, ALinkCarriesTheDefaultRouteWhereTheKernelsChoiceGoesThroughIt) {
    const fs::path ppp0 = tree / "sys/class/net/ppp0";
    TempTree::write(ppp0 / "type", "512\n");
    TempTree::write(ppp0 / "ifindex", "7\n");
    TempTree::write(ppp0 / "flags", "0x1091\n");
    TempTree::write(ppp0 / "operstate", "unknown\n");
    TempTree::write(tree / "run/ppp0.pid", "4242\n");
    // (7 << 32) | 4242 matches the ifindex and pid files written above.
    const ConnectionHandle link = (ConnectionHandle{7} << 32) | 4242;
    // The route table path is set, and then the dial-up is made again with it.
    paths.routes = tree / "route";
    makeDialUp();
    ASSERT_EQ(connections().size(), 1u);

    // Lines as /proc/net/route writes them (Linux 6.1): addresses in hex, flags 1 up, 2 gateway.
    const auto row = [](const char* iface, const char* destination, const char* flags, const char* metric,
                        const char* mask) {
        // Columns in order: interface, destination, a fixed gateway, flags, two zero counters,
        // metric, mask, then MTU, window and IRTT.
        return std::string(iface) + "\t" + destination + "\t0101A8C0\t" + flags + "\t0\t0\t" + metric + "\t" + mask +
               "\t0\t0\t0\n";
    };
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // The Wi-Fi's default route: destination and mask all zero, flags 3 (up and gateway), metric
    // 600.
    const std::string wlanDefault = row("wlan0", "00000000", "0003", "600", "00000000");
    const std::string wlanNet = row("wlan0", "0001A8C0", "0001", "600", "00FFFFFF");
    struct Case {
        const char* why;
        std::string table;
        std::optional<bool> carries;
    } cases[] = {
        {"pppd replaced the Wi-Fi's default", header + row("ppp0", "00000000", "0001", "0", "00000000") + wlanNet, true},
        {"both, the link's of the lower metric", header + wlanDefault + row("ppp0", "00000000", "0001", "0", "00000000"), true},
        {"both, the Wi-Fi's of the lower metric", header + row("ppp0", "00000000", "0001", "700", "00000000") + wlanDefault, false},
        {"the Wi-Fi's alone", header + wlanDefault + wlanNet + row("ppp0", "0100000A", "0005", "0", "FFFFFFFF"), false},
        {"the link's is down", header + row("ppp0", "00000000", "0000", "0", "00000000") + wlanDefault, false},
        {"no default route at all", header + wlanNet, false},
        {"no routing table", "garbage\n", std::nullopt},
    };
    // A ppp0 default at metric 0 beats the Wi-Fi's 600 and one at 700 loses; a host route through
    // ppp0 with an all-ones mask is no default; flags 0 mean down; text without the header gives
    // no answer.
    for (const Case& c : cases) {
        TempTree::write(tree / "route", c.table);
        EXPECT_EQ(dialup->carriesDefaultRoute(link), c.carries) << c.why;
    }
    // link + 1 is pid 4243 on index 7, which no listed link has.
    EXPECT_EQ(dialup->carriesDefaultRoute(link + 1), std::nullopt);
    fs::remove(tree / "route");
    // A missing file reads like a broken one: no answer.
    EXPECT_EQ(dialup->carriesDefaultRoute(link), std::nullopt);
}

TEST_F(PppMachine, LinksOfOtherProgramsAreListedByTheirPppdWithTheirStatesAndCounters) {
    // An empty pid writes no pid file, as for a link whose program keeps none.
    const auto link = [&](const std::string& name, int index, const char* flags, const std::string& pid) {
        const fs::path dir = tree / "sys/class/net" / name;
        TempTree::write(dir / "type", "512\n");
        TempTree::write(dir / "ifindex", std::to_string(index) + "\n");
        TempTree::write(dir / "flags", std::string(flags) + "\n");
        TempTree::write(dir / "operstate", "unknown\n");
        if (!pid.empty()) TempTree::write(tree / "run" / (name + ".pid"), pid + "\n");
        return dir;
    };
    // eth0's type is not PPP's, so it is never listed.
    TempTree::write(tree / "sys/class/net/eth0/type", "1\n");
    TempTree::write(tree / "sys/class/net/eth0/ifindex", "2\n");
    link("ppp1", 9, "0x1090", "");       // being brought up, by something that keeps no pid file
    const fs::path ppp0 = link("ppp0", 7, "0x1091", "4242");
    const ConnectionHandle ofPppd = (ConnectionHandle{7} << 32) | 4242;
    // With no pid file, the low 32 bits are 0: (9 << 32).
    const ConnectionHandle noPidFile = ConnectionHandle{9} << 32;
    // Listed ppp0 first, then ppp1, each with its interface name as entry and device and with no
    // phone book.
    EXPECT_THAT(connections(), ElementsAre(ConnectionRecord{ofPppd, "ppp0", "ppp", "ppp0", "", 0},
                                           ConnectionRecord{noPidFile, "ppp1", "ppp", "ppp1", "", 0}));
    EXPECT_EQ(dialup->connectionState(ofPppd), kConnectionConnected);
    // ppp1's flags differ from ppp0's, and it reads as authenticating rather than connected.
    EXPECT_EQ(dialup->connectionState(noPidFile), PppDialUp::kStateAuthenticate);
    // Up by its flags but reported down by the link (the modem lost the carrier): not connected.
    for (const char* state : {"down\n", "lowerlayerdown\n", "unknown\n"}) {
        // Only operstate unknown counts as connected here; down and lowerlayerdown leave a link
        // with up flags still authenticating.
        TempTree::write(ppp0 / "operstate", state);
        EXPECT_EQ(dialup->connectionState(ofPppd), *state == 'u' ? kConnectionConnected : PppDialUp::kStateAuthenticate)
            << state;
    }
    // ofPppd + 1 is pid 4243 on index 7, which no link has.
    EXPECT_EQ(dialup->connectionState(ofPppd + 1), kConnectionNoState);
    EXPECT_EQ(dialup->connectionState(4242), kConnectionConnected) << "a pppd's pid, as a dial gives it, finds its link";
    // Handle 0 is no connection.
    EXPECT_EQ(dialup->connectionState(0), kConnectionNoState);
    std::vector<ConnectionRecord> one;
    // A limit of 1 keeps the list to one record, though two links exist.
    dialup->enumerateConnections(one, 1);
    EXPECT_EQ(one.size(), 1u);
    // pppd writes its pid file just after it makes the interface.
    TempTree::write(tree / "run/ppp1.pid", "4343\n");
    // Once the pid file exists, the handle gains the pid in its low bits.
    EXPECT_EQ(connections().back().handle, noPidFile | 4343);

    // 64-bit counters, kept at their highest until the next reset.
    ConnectionStatistics& statistics = dialup->statistics();
    statistics.reset();
    statistics.bind(ofPppd);
    // Five billion is past 32 bits, so a 32-bit counter would wrap.
    TempTree::write(ppp0 / "statistics/tx_bytes", "5000000000\n");
    TempTree::write(ppp0 / "statistics/rx_bytes", "1024000\n");
    statistics.refresh();
    EXPECT_EQ(statistics.totalSent(), 5000000000u);
    EXPECT_EQ(statistics.totalReceived(), 1024000u);
    // A lower count and a missing file both leave the highest values kept.
    TempTree::write(ppp0 / "statistics/tx_bytes", "17\n");
    fs::remove(ppp0 / "statistics/rx_bytes");
    statistics.refresh();
    EXPECT_EQ(statistics.totalSent(), 5000000000u);
    EXPECT_EQ(statistics.totalReceived(), 1024000u);
    statistics.reset();
    EXPECT_EQ(statistics.totalSent(), 0u);
    EXPECT_EQ(statistics.totalReceived(), 0u);
    // Hanging up a pid that is no pppd signals nothing.
    dialup->hangUp(ofPppd);
    // None of these handles may signal a process: 4242 is no pppd here, getpid() is this test
    // itself, and noPidFile has pid 0, which would reach the whole process group.
    dialup->hangUp(static_cast<ConnectionHandle>(::getpid()));
    dialup->hangUp(noPidFile);
}

// An interface made again under an old name (a new folder entry, as sysfs gives a new
// interface) is read again: a PPP link where there was none, a new index, no PPP link again.
TEST_F(PppMachine, AnInterfaceMadeAgainUnderItsNameIsReadAgain) {
    const auto make = [&](const std::string& dir, const char* type, int index) {
        TempTree::write(tree / dir / "type", std::string(type) + "\n");
        TempTree::write(tree / dir / "ifindex", std::to_string(index) + "\n");
        TempTree::write(tree / dir / "flags", "0x1091\n");
        TempTree::write(tree / "run/ppp0.pid", "4242\n");
    };
    const auto remake = [&](const char* type, int index) {
        make("sys/class/net/.new", type, index); // made before the old one goes: another inode
        // rename puts the new folder in place: the same name, but a new entry.
        fs::remove_all(tree / "sys/class/net/ppp0");
        fs::rename(tree / "sys/class/net/.new", tree / "sys/class/net/ppp0");
    };
    // A type other than PPP's, so nothing is listed.
    make("sys/class/net/ppp0", "1", 3);
    EXPECT_THAT(connections(), ElementsAre());
    remake("512", 7);
    ASSERT_EQ(connections().size(), 1u);
    // The index comes from the remade folder, not from anything read before.
    EXPECT_EQ(connections()[0].handle, (ConnectionHandle{7} << 32) | 4242);
    remake("512", 8);
    ASSERT_EQ(connections().size(), 1u);
    // A new index under the same name gives a new handle.
    EXPECT_EQ(connections()[0].handle, (ConnectionHandle{8} << 32) | 4242);
    remake("1", 9);
    EXPECT_THAT(connections(), ElementsAre());
}

TEST_F(PppMachine, ThePhoneBookIsAnIniFileWhoseEntryIsRewrittenAndWhoseOtherLinesStay) {
    const std::string book = dialup->userPhonebook();
    // An existing book with a comment, another section, and the entry under a different case with
    // a key of its own.
    TempTree::write(paths.phonebook, "; kept\n[Other]\nA=1\n\n[3g modem]\nDeviceName=old\nMine=kept\n");
    ASSERT_EQ(dialup->writeEntry(book, "3G Modem", connectEntry()), 0u);
    ASSERT_TRUE(dialup->writePhonebookValue(book, "3G Modem", "ConnectBPS", "3600000"));
    const std::string text = readFile(paths.phonebook);
    // Section names match regardless of case. The section keeps its written name and place,
    // DeviceName is rewritten in place, and the unknown key stays.
    EXPECT_EQ(text.rfind("; kept\n[Other]\nA=1\n\n[3g modem]\nDeviceName=ZTE Proprietary USB Modem\nMine=kept\n", 0), 0u)
        << text;
    // The entry's fields are written as decimal values, one key per line.
    EXPECT_THAT(text, AllOf(HasSubstr("\nPhoneNumber=*99***1#\n"), HasSubstr("\nRedialCount=10\n"),
                            HasSubstr("\nOptions2=263\n")));
    // ConnectBPS, new to the section, is appended at the section's end, which here is the end of
    // the file.
    EXPECT_EQ(text.substr(text.size() - 19), "ConnectBPS=3600000\n");
    // The book is left readable and writable by its owner only.
    EXPECT_EQ(fs::status(paths.phonebook).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Nothing that would change the file's structure is written.
    EXPECT_FALSE(dialup->writePhonebookValue(book, "3G]Modem", "ConnectBPS", "1"));
    // Each of these writes is refused: a ']' in a section name, an '=' in a key, a line end in a
    // value, or a line end in an entry's field or name.
    EXPECT_FALSE(dialup->writePhonebookValue(book, "3G Modem", "Connect=BPS", "1"));
    EXPECT_FALSE(dialup->writePhonebookValue(book, "3G Modem", "ConnectBPS", "1\n[Evil]"));
    DialEntry bad = connectEntry();
    bad.deviceName = "x\ny=z";
    EXPECT_NE(dialup->writeEntry(book, "3G Modem", bad), 0u);
    EXPECT_NE(dialup->writeEntry(book, "3G\nModem", connectEntry()), 0u);
    // Refused writes leave the file byte for byte as it was.
    EXPECT_EQ(readFile(paths.phonebook), text);
    // A phone book that cannot be written.
    EXPECT_FALSE(dialup->writePhonebookValue(ansi((tree / "pppd/book.ini").string()), "3G Modem", "ConnectBPS", "1"));
    // pppd in the tree is a file, not a folder, so a book under it can never be written.
    EXPECT_NE(dialup->writeEntry(ansi((tree / "pppd/book.ini").string()), "3G Modem", connectEntry()), 0u);
}

// "Подключить" on this machine: its pppd, given the argument list and the shipped peers file,
// takes every option and then ends for want of kernel PPP. The dial has started, so the
// connected look shows at first; the next tick finds nothing and the idle look returns, with
// nothing shown to the user and one line on standard error.
TEST(RealPppd, FailsForWantOfKernelPppAndTheNextTickShowsTheIdleLookSilently) {
    if (::access("/usr/sbin/pppd", X_OK) != 0) GTEST_SKIP() << "pppd (package ppp) is not installed or not ours to run";
    if (fs::exists("/dev/ppp")) GTEST_SKIP() << "this machine has kernel PPP";
    TempTree tree;
    PppDialUp::Paths paths;
    // pppd reads a root-owned peers file given by path only when run by root.
    if (!fs::exists(paths.files.peers)) {
        if (::geteuid() != 0) GTEST_SKIP() << paths.files.peers << " is not installed";
        // As root, a copy in the temporary tree serves as the peers file.
        paths.files.peers = (tree / "korvelin").string();
        fs::copy_file(kShipped + "/korvelin", paths.files.peers);
    }
    // Without an installed chat script, the shipped copy is used.
    if (!fs::exists(paths.files.chatScript)) paths.files.chatScript = kShipped + "/korvelin-chat";
    paths.run = tree / "run";
    paths.phonebook = (tree / "dialup.ini").string();
    paths.ports = (tree / "ports").string();
    std::string error;
    // COM5 links to /dev/ptmx, a terminal device that pppd can open.
    ASSERT_TRUE(linkPort(paths.ports, "COM5", "/dev/ptmx", &error)) << error;
    sim::SimRegistry registry;
    registry.mount(RegistryRoot::LocalMachine, DeviceClassesView::kMountPoint,
                   std::make_shared<DeviceClassesView>([] {
                       return std::vector<DeviceClassesView::Interface>{{true, "ZTE Proprietary USB Modem", "COM5"}};
                   }));
    std::vector<std::string> reported;
    // No clock is given; this test never moves time.
    PppDialUp dialup(registry, paths, {}, [&](const std::string& line) { reported.push_back(line); });

    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    Platform platform{loop, serial, &desktop, &registry};
    platform.dialup = &dialup;
    TForm1 form{platform};
    form.Label1.setText("ZTE NMEA Device");
    form.Edit3.setText("mts");
    form.Edit4.setText("mts");
    // N19Click() starts the dial: a non-zero DialHandle shows it started, and N20 is visible while
    // it runs.
    form.N19Click();
    ASSERT_NE(form.DialHandle, 0u) << (reported.empty() ? "" : reported[0]);
    EXPECT_TRUE(form.N20.visible());
    // The real pppd takes every option and then ends, since there is no /dev/ppp.
    EXPECT_TRUE(eventually([&] { return dialup.connectionState(form.DialHandle) == kConnectionDisconnected; }));

    // One status tick finds the dial gone. N19 shows again, N20 hides, the edits are enabled and
    // nothing is tracked. No message box or balloon appears, and the only trace is the report
    // line.
    form.TimerStatusTimer();
    EXPECT_TRUE(form.N19.visible());
    EXPECT_FALSE(form.N20.visible());
    EXPECT_TRUE(form.Edit5.enabled());
    EXPECT_TRUE(form.Edit7.enabled());
    EXPECT_EQ(form.TrackedHandle, 0u);
    EXPECT_THAT(desktop.messageBoxes, IsEmpty());
    EXPECT_EQ(form.CoolTrayIcon1.balloon().serial, 0);
    EXPECT_THAT(reported, ElementsAre("korvelin: соединение прервано: ядро этой системы не поддерживает PPP (нет /dev/ppp)"));
}

} // namespace
} // namespace korvelin
