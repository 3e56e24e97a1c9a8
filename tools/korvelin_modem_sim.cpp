// korvelin-modem-sim: a simulated USB stick on a pseudo-terminal, for trying Korvelin (or a
// terminal program) without hardware. It links a COM name in the ports folder to the pty,
// serves the simulated modem on the real clock until SIGINT or SIGTERM, then removes the link.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/time.h>

#include "platform/linux/ports_folder.h"
#include "tools/pty_modem_server.h"

namespace {

using korvelin::PtyModemServer;

// Printed whole: to stdout by --help and to stderr after every usage error, so each check in
// parseOptions has its rule stated here.
constexpr const char* kUsage = R"(Usage: korvelin-modem-sim --port COMn [--pin NNNN] [--no-echo] [--log FILE]
                          [--personality zte|huawei|standard]

Serves a simulated ZTE-like USB 3G stick on a pseudo-terminal and names it COMn for Korvelin.
Prints the pty's device path as its first line, then serves until SIGINT (Ctrl+C) or SIGTERM.
SIGUSR1 makes a new SMS arrive; *222# opens an operator's menu of two levels.

  --port COMn    the port name: a symlink COMn -> the pty is made in the ports folder
                 $XDG_CONFIG_HOME/korvelin/ports/ (default ~/.config/korvelin/ports/) and
                 removed at the end; an existing symlink of that name is replaced, any
                 other file of that name is left alone and the tool stops
  --pin NNNN     the SIM asks for this PIN (4 to 8 digits) before it works; the PUK is
                 12345678. Without --pin the SIM has no PIN lock (its PIN is 1234)
  --no-echo      the stick starts with command echo off (as after ATE0)
  --log FILE     appends a transcript to FILE: every block of bytes received and every
                 reply chunk sent, with a millisecond timestamp, CR and LF shown as \r \n
  --personality NAME
                 talks as real sticks of that maker do: replies late now and then, in two
                 reads, and unsolicited lines at random moments; zte (+ZUSIMR, +ZPASR,
                 +ZDONR), huawei (^RSSI, ^BOOT, ^MODE; ZTE's own commands refused with
                 COMMAND NOT SUPPORT) or standard (ZTE's own commands refused with ERROR)
  --help         shows this text

The stick answers with signal 17, operator "Beeline" on "HSDPA", three SMS on the SIM, and
Russian answers to the USSD codes *100# and *102# (and to any other code).
)";

// Filled by parseOptions: echo starts on, so only --no-echo changes it, and an empty pin or
// personality means main never calls the matching modem setter.
struct Options {
    std::string port;
    std::optional<std::string> pin;
    bool echo = true;
    std::string logFile;
    std::optional<korvelin::sim::SimulatedModem::Personality> personality;
};

// The only way the signal handlers reach the server; main sets it before installing them and
// clears it once serve() has returned, so a late signal does nothing.
PtyModemServer* activeServer = nullptr;

// For SIGINT and SIGTERM: stop() only writes a byte into the server's self-pipe, so serve()
// returns on the main thread and main still removes the port link.
void onSignal(int) {
    if (activeServer) activeServer->stop();
}

// SIGUSR1: a new message arrives, for trying the new-message notice.
void onMessageSignal(int) {
    if (activeServer) activeServer->receiveMessage();
}

int usageError(const std::string& reason) {
    std::cerr << "korvelin-modem-sim: " << reason << "\n\n" << kUsage;
    return 2;
}

// Length is checked first, so an empty text fails: "1234" and "12345678" pass, while "123",
// "123456789" and "12a4" do not.
bool isPin(const std::string& text) {
    if (text.size() < 4 || text.size() > 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads the options; gives an exit code when the program should end at once.
std::optional<int> parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> value;
        // Only an argument starting with -- is split at its first '=': "--pin=0000" leaves arg
        // "--pin" and value "0000", while "-h=x" stays whole and is reported as unknown.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
        }
        // Prefers the =value; otherwise it consumes the next argument, advancing i so the loop
        // skips it, and at the end of argv it gives nullopt, which each option reports as its own
        // usage error.
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < argc) return std::string(argv[++i]);
            return std::nullopt;
        };
        // Ends with 0 as soon as it is reached: --port is not required and later arguments are not
        // read.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Takes no value: "--no-echo=off" falls through to the unknown-option error.
        if (arg == "--no-echo" && !value) {
            options.echo = false;
        } else if (arg == "--port") {
            const auto port = takeValue();
            if (!port || !korvelin::isPortName(*port))
                return usageError("--port needs a port name such as COM9");
            options.port = *port;
        } else if (arg == "--pin") {
            const auto pin = takeValue();
            if (!pin || !isPin(*pin)) return usageError("--pin needs 4 to 8 digits");
            options.pin = *pin;
        } else if (arg == "--personality") {
            const auto name = takeValue();
            // A missing value is looked up as an empty name; any name that personalityNamed does
            // not map leaves the option empty and is reported.
            options.personality = korvelin::sim::SimulatedModem::personalityNamed(name.value_or(""));
            if (!options.personality) return usageError("--personality needs zte, huawei or standard");
        } else if (arg == "--log") {
            const auto file = takeValue();
            if (!file || file->empty()) return usageError("--log needs a file name");
            options.logFile = *file;
        } else {
            // argv[i] rather than arg, so the message shows the option as typed, =value included.
            return usageError("unknown option " + std::string(argv[i]));
        }
    }
    if (options.port.empty()) return usageError("--port is required");
    return std::nullopt;
}

// strftime returns the length it wrote, n, and the milliseconds are appended there: tv_usec 123456
// gives ".123" after the seconds.
std::string timestamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03ld", static_cast<long>(now.tv_usec / 1000));
    return text;
}

// CR, LF, tab, backslash and other control or 8-bit bytes made visible.
std::string escaped(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto exitCode = parseOptions(argc, argv, options)) return *exitCode;

    // The lock is switched on only with --pin; otherwise the modem keeps its own PIN and lock
    // state.
    korvelin::sim::SimulatedModem modem;
    if (options.pin) {
        modem.setPin(*options.pin);
        modem.setPinLock(true);
    }
    modem.setEcho(options.echo);
    // Seeded from the clock: each run interleaves its lines differently, as real sticks do.
    if (options.personality) modem.setPersonality(*options.personality, static_cast<std::uint32_t>(std::time(nullptr)));

    // Opened before the pty is made, so a bad path ends the run before anything is created; append
    // mode keeps earlier transcripts.
    std::ofstream log;
    if (!options.logFile.empty()) {
        log.open(options.logFile, std::ios::app);
        if (!log) {
            std::cerr << "korvelin-modem-sim: cannot open " << options.logFile << " for appending\n";
            return 1;
        }
    }

    PtyModemServer server(modem);
    std::string error;
    if (!server.open(&error)) {
        std::cerr << "korvelin-modem-sim: cannot create a pseudo-terminal: " << error << "\n";
        return 1;
    }
    if (log.is_open()) {
        // The lambda holds log by reference; server is declared after log, so it is destroyed
        // first and the callback never outlives the stream, and endl flushes each line as it is
        // written.
        server.setTranscript([&log](PtyModemServer::Direction direction, std::string_view bytes) {
            const char* arrow = direction == PtyModemServer::Direction::Received ? " > " : " < ";
            log << timestamp() << arrow << escaped(bytes) << std::endl;
        });
    }

    // From here a signal only ends serve(), so the link is always removed.
    activeServer = &server;
    // sa_flags stays zero, without SA_RESTART, so a signal interrupts poll() with EINTR and
    // serve() goes round again to read the command byte.
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction message{};
    message.sa_handler = onMessageSignal;
    sigemptyset(&message.sa_mask);
    sigaction(SIGUSR1, &message, nullptr);

    // Linked only after the handlers are in place: a SIGINT from here on makes serve() return at
    // once, and the unlink below still runs.
    const std::string folder = korvelin::defaultPortsFolder();
    if (!korvelin::linkPort(folder, options.port, server.slavePath(), &error)) {
        std::cerr << "korvelin-modem-sim: " << error << "\n";
        return 1;
    }

    // The first line on stdout, flushed by endl, is the pty path for a script to read; everything
    // else goes to stderr.
    std::cout << server.slavePath() << std::endl;
    std::cerr << "korvelin-modem-sim: " << options.port << " -> " << server.slavePath() << " in " << folder
              << "; Ctrl+C ends\n";
    server.serve();

    activeServer = nullptr;
    // Reached whenever serve() returns, a poll failure included; the link goes before the server's
    // destructor closes the pty.
    korvelin::unlinkPort(folder, options.port, server.slavePath());
    return 0;
}
