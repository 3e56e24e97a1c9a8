/*
 * Runs dial-up connections through pppd, keeping phone book entries as sections of an INI file and
 * finding each entry's modem port through the registry's Modem class and the ports folder of COM
 * links. dial checks everything pppd needs, spawns it in a session of its own and records it in
 * pppds_, its handle being the pid alone. poll reaps or re-checks those pppds and is called first
 * by dial, enumerateConnections, connectionState and hangUp, so each works from current state.
 * Links are read through links_ into interfaces_, and a link's handle carries both pppd's pid and
 * the interface index. Statistics reads one link's byte counters through its owner's listing.
 */
#include "platform/linux/ppp_dialup.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/registry_access.h"
#include "app/text.h"
#include "platform/common/device_classes_view.h"
#include "platform/common/ini_text.h"
#include "platform/linux/default_route.h"
#include "platform/linux/files.h"
#include "platform/linux/ports_folder.h"
#include "platform/registry.h"

namespace korvelin {
namespace {

// Results of the dial-up service, numbered as Windows' dial-up service numbers them.
constexpr std::uint32_t kInvalidParameter = 87;
// Like the values above, these are the numbers a caller expects from the Windows dial-up service,
// so they must not be renumbered.
constexpr std::uint32_t kPortAlreadyOpen = 602;
constexpr std::uint32_t kCannotOpenPhonebook = 621;
constexpr std::uint32_t kCannotFindPhonebookEntry = 623;
constexpr std::uint32_t kCannotWritePhonebook = 624;
constexpr std::uint32_t kPortNotAvailable = 633;

// A handle is the pid of the pppd that runs the link (0 when it is unknown) in the low half
// and the link's interface index in the high half (0 while pppd dials).
constexpr int kIndexShift = 32;
// Worked example: pid 1234 on interface index 5 gives the handle (5 << 32) | 1234; pidOf yields
// 1234 and indexOf yields 5, while a dial's handle 1234 yields index 0.
pid_t pidOf(ConnectionHandle handle) { return static_cast<pid_t>(handle & 0xFFFFFFFFu); }
int indexOf(ConnectionHandle handle) { return static_cast<int>(handle >> kIndexShift); }

// How each setting of an entry is kept in its section of the phone book file.
struct TextField {
    // Key of the setting in the entry's section, matched regardless of case when read back.
    const char* key;
    std::string DialEntry::*member;
};
struct NumberField {
    const char* key;
    std::uint32_t DialEntry::*member;
};
// writeEntry writes every field in these tables, and readEntry reads back only these keys; a
// setting added to DialEntry but missing here is never saved.
constexpr TextField kTextFields[] = {
    {"AreaCode", &DialEntry::areaCode},
    {"PhoneNumber", &DialEntry::localPhoneNumber},
    {"IpAddress", &DialEntry::ipAddress},
    {"DnsAddress", &DialEntry::dnsAddress},
    {"DnsAltAddress", &DialEntry::dnsAltAddress},
    {"WinsAddress", &DialEntry::winsAddress},
    {"WinsAltAddress", &DialEntry::winsAltAddress},
    {"Script", &DialEntry::script},
    {"AutodialDll", &DialEntry::autodialDll},
    {"AutodialFunction", &DialEntry::autodialFunction},
    {"DeviceType", &DialEntry::deviceType},
    {"DeviceName", &DialEntry::deviceName},
    {"X25PadType", &DialEntry::x25PadType},
    {"X25Address", &DialEntry::x25Address},
    {"X25Facilities", &DialEntry::x25Facilities},
    {"X25UserData", &DialEntry::x25UserData},
    {"CustomDialDll", &DialEntry::customDialDll},
    {"DnsSuffix", &DialEntry::dnsSuffix},
    {"PrerequisitePhonebook", &DialEntry::prerequisitePhonebook},
    {"PrerequisiteEntry", &DialEntry::prerequisiteEntry},
};
constexpr NumberField kNumberFields[] = {
    {"Options", &DialEntry::options},
    {"Options2", &DialEntry::options2},
    {"Options3", &DialEntry::options3},
    {"CountryId", &DialEntry::countryId},
    {"CountryCode", &DialEntry::countryCode},
    {"AlternateOffset", &DialEntry::alternateOffset},
    {"FrameSize", &DialEntry::frameSize},
    {"NetProtocols", &DialEntry::netProtocols},
    {"FramingProtocol", &DialEntry::framingProtocol},
    {"Channels", &DialEntry::channels},
    {"SubEntries", &DialEntry::subEntries},
    {"DialMode", &DialEntry::dialMode},
    {"DialExtraPercent", &DialEntry::dialExtraPercent},
    {"DialExtraSampleSeconds", &DialEntry::dialExtraSampleSeconds},
    {"HangUpExtraPercent", &DialEntry::hangUpExtraPercent},
    {"HangUpExtraSampleSeconds", &DialEntry::hangUpExtraSampleSeconds},
    {"IdleDisconnectSeconds", &DialEntry::idleDisconnectSeconds},
    {"Type", &DialEntry::type},
    {"EncryptionType", &DialEntry::encryptionType},
    {"CustomAuthKey", &DialEntry::customAuthKey},
    {"VpnStrategy", &DialEntry::vpnStrategy},
    {"TcpWindowSize", &DialEntry::tcpWindowSize},
    {"RedialCount", &DialEntry::redialCount},
    {"RedialPause", &DialEntry::redialPause},
};

// At most ten digits, so the uint64 sum cannot overflow: "4294967295" passes, "4294967296" fails
// the range check, and "", "-1", " 7" or "12a" are refused.
std::optional<std::uint32_t> parseNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The entry read back from its section; false when the section is missing or a number in it
// is damaged (a dial from a half-understood entry could do anything).
bool readEntry(const IniText& ini, const std::string& section, DialEntry& entry) {
    // values is empty for a missing section, and also for one with no keys; both count as no
    // entry.
    const auto values = ini.values(section);
    if (values.empty()) return false;
    const auto find = [&values](const char* key) -> const std::string* {
        for (const auto& [k, v] : values)
            if (sameRegistryName(k, key)) return &v;
        return nullptr;
    };
    // A key missing from the section leaves the field as the caller passed it in; only a number
    // that is present but unparsable rejects the entry.
    for (const TextField& f : kTextFields)
        if (const std::string* v = find(f.key)) entry.*f.member = ansi(*v);
    for (const NumberField& f : kNumberFields) {
        const std::string* v = find(f.key);
        if (!v) continue;
        const std::optional<std::uint32_t> n = parseNumber(*v);
        if (!n) return false;
        entry.*f.member = *n;
    }
    return true;
}

struct ModemPort {
    std::string device;
    std::string initLine;
};

// The modem port and the init line of the Modem class device named `deviceName`: the first
// numbered key of the class whose DriverDesc is that name.
std::optional<ModemPort> findModemPort(Registry& registry, const std::string& deviceName, const std::string& ports) {
    // With an empty name there is nothing to match, so no modem is looked up at all.
    if (deviceName.empty()) return std::nullopt;
    const std::string classKey =
        std::string(DeviceClassesView::kMountPoint) + "\\" + DeviceClassesView::kModemClass;
    const auto modems = registry.openKey(RegistryRoot::LocalMachine, classKey, kKeyRead, false);
    if (!modems) return std::nullopt;
    std::vector<std::string> numbers;
    if (modems->subkeyNames(numbers) != RegistryStatus::Ok) return std::nullopt;
    // Subkeys are taken in the order subkeyNames returns them, and the first whose DriverDesc
    // equals the name wins, even if its port later turns out unusable.
    for (const std::string& number : numbers) {
        const auto modem = registry.openKey(RegistryRoot::LocalMachine, classKey + "\\" + number, kKeyRead, false);
        RegistryValue value;
        if (!modem || modem->queryValue("DriverDesc", value) != RegistryStatus::Ok || valueText(value) != deviceName)
            continue;
        ModemPort port;
        // AttachedTo holds a COM name; a name with no working link leaves device empty, which dial
        // refuses as no modem port.
        if (modem->queryValue("AttachedTo", value) == RegistryStatus::Ok)
            if (const auto com = valueText(value)) port.device = resolvePort(ports, *com);
        // UserInit is optional; without it, or with a value that has no text, the init line stays
        // empty.
        if (modem->queryValue("UserInit", value) == RegistryStatus::Ok) port.initLine = valueText(value).value_or("");
        return port;
    }
    return std::nullopt;
}

// Only differences of this clock are used (the hang-up grace period), so its starting point does
// not matter.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether `pid` is a pppd that runs now: a handle from a pid file is signalled only then, so
// that a pid the system has given to another program since is left alone.
bool isRunningPppd(pid_t pid) {
    // 48 bytes hold "/proc/" with any pid and "/comm"; comm is the program's name followed by a
    // newline.
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/comm", static_cast<long>(pid));
    std::string comm;
    if (readWholeFile(path, comm) != FileRead::Ok) return false;
    return comm == "pppd\n";
}

// Starts pppd in a session of its own (the link outlives the program and its terminal), with
// nothing but the password pipe beyond standard input and output, which lead nowhere.
pid_t spawnPppd(const PppdCommand& command) {
    int pipeEnds[2];
    // Close-on-exec on both ends, so no other spawned program inherits the password pipe; pppd
    // gets the read end only through the dup2 below.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    // Above the descriptors the child sets up, so that moving one never overwrites another.
    const int readEnd = ::fcntl(pipeEnds[0], F_DUPFD_CLOEXEC, kPasswordFd + 1);
    ::close(pipeEnds[0]);
    // The password is far smaller than a pipe's buffer: the write does not wait for a reader.
    const bool written = readEnd >= 0 && ::write(pipeEnds[1], command.password.data(), command.password.size()) ==
                                             static_cast<ssize_t>(command.password.size());
    ::close(pipeEnds[1]);
    // Any failure closes what is still open and returns -1, so no descriptor leaks.
    if (!written) {
        if (readEnd >= 0) ::close(readEnd);
        return -1;
    }

    // argv and envp point into command's strings, which outlive the spawn; posix_spawn does not
    // search PATH, so arguments[0] must be pppd's full path.
    std::vector<char*> argv, envp;
    for (const std::string& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : command.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output are opened on /dev/null in the child, and stderr is made a copy of
    // stdout.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // dup2 clears close-on-exec on the copy, so the password pipe is the only descriptor pppd
    // inherits besides 0, 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, readEnd, kPasswordFd);
    // Closes every descriptor above kPasswordFd in the child, including any this process opened
    // without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, kPasswordFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An empty signal mask and every signal reset to default, so pppd does not inherit signals
    // this process blocks or ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(readEnd);
    return failed ? -1 : pid;
}

} // namespace

PppDialUp::PppDialUp(Registry& registry) : PppDialUp(registry, Paths{}) {}

PppDialUp::PppDialUp(Registry& registry, Paths paths, Clock now, Report report)
    : registry_(registry), paths_(std::move(paths)), now_(std::move(now)), report_(std::move(report)),
      links_(paths_.sys, paths_.run) {
    // Defaults are filled in after the members are built, so an empty path in Paths means the
    // per-user phone book or ports folder.
    if (paths_.phonebook.empty()) paths_.phonebook = xdgConfigHome() + "/korvelin/dialup.ini";
    if (paths_.ports.empty()) paths_.ports = defaultPortsFolder();
    // Tests pass their own clock; otherwise the steady clock drives the hang-up grace period.
    if (!now_) now_ = steadyMs;
}

PppDialUp::~PppDialUp() = default;

// Without a report callback, lines go to stderr one per line.
void PppDialUp::report(const std::string& line) const {
    if (report_) {
        report_(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Every refusal leaves a line saying why, besides the number the caller gets.
std::uint32_t PppDialUp::refuse(std::uint32_t code, const std::string& line) const {
    report(line);
    return code;
}

std::string PppDialUp::userPhonebook() const { return ansi(paths_.phonebook); }

// The core holds paths as Windows-1251; its own phone book comes back as the path it was,
// whatever characters the folder's name has.
std::string PppDialUp::phonebookPath(const std::string& phonebook) const {
    return phonebook == userPhonebook() ? paths_.phonebook : toUtf8(phonebook);
}

// Each text value is checked before the file is read, so an entry with a value the file cannot
// hold changes nothing.
std::uint32_t PppDialUp::writeEntry(const std::string& phonebook, const std::string& entryName,
                                    const DialEntry& entry) {
    const std::string section = toUtf8(entryName);
    if (!IniText::isSectionName(section)) return kInvalidParameter;
    for (const TextField& f : kTextFields)
        if (!IniText::isValue(toUtf8(entry.*f.member))) return kInvalidParameter;
    const std::string path = phonebookPath(phonebook);
    std::string text;
    // Only Failed refuses here, while dial needs Ok; every field of the entry is then overwritten,
    // and other sections and keys keep their text.
    if (readWholeFile(path, text) == FileRead::Failed) return kCannotOpenPhonebook;
    IniText ini(text);
    for (const TextField& f : kTextFields) ini.set(section, f.key, toUtf8(entry.*f.member));
    for (const NumberField& f : kNumberFields) ini.set(section, f.key, std::to_string(entry.*f.member));
    return writeFileAtomically(path, ini.text()) ? 0 : kCannotWritePhonebook;
}

void PppDialUp::setCredentials(const std::string& phonebook, const std::string& entryName,
                               const std::string& userName, const std::optional<std::string>& password) {
    // Held in memory only, keyed by the resolved path and the entry name as given, the same form
    // dial looks them up with; setting again replaces both values.
    credentials_[phonebookPath(phonebook) + '\n' + entryName] = {userName, password};
}

bool PppDialUp::writePhonebookValue(const std::string& phonebook, const std::string& section, const std::string& key,
                                    const std::string& value) {
    const std::string s = toUtf8(section), k = toUtf8(key), v = toUtf8(value);
    // All three are checked in their UTF-8 form before the file is touched, so a refused value
    // never half-writes the phone book.
    if (!IniText::isSectionName(s) || !IniText::isKeyName(k) || !IniText::isValue(v)) return false;
    const std::string path = phonebookPath(phonebook);
    std::string text;
    if (readWholeFile(path, text) == FileRead::Failed) return false;
    IniText ini(text);
    ini.set(s, k, v);
    return writeFileAtomically(path, ini.text());
}

std::uint32_t PppDialUp::dial(const std::string& phonebook, const DialRequest& request, ConnectionHandle& handle,
                              ProgressHandler onProgress) {
    // Zeroed first, so every refusal below leaves the caller with no handle.
    handle = 0;
    // Reaps pppds that have ended, so a finished dial on the same port does not block this one at
    // the check below.
    poll();
    const PppFiles& files = paths_.files;
    const std::string path = phonebookPath(phonebook);
    std::string text;
    DialEntry entry;
    if (readWholeFile(path, text) != FileRead::Ok || !readEntry(IniText(text), toUtf8(request.entryName), entry))
        return refuse(kCannotFindPhonebookEntry, "korvelin: соединение не начато: нет пригодной записи \"" +
                                                     toUtf8(request.entryName) + "\" в " + path);

    struct stat st {};
    // The checks run in this order so that each refusal names the first thing missing: entry,
    // pppd, its permission, its files, then the modem port and its permission.
    if (::stat(files.pppd.c_str(), &st) != 0)
        return refuse(kDialUpServiceMissing, "korvelin: соединение не начато: нет программы " + files.pppd + "; установите пакет ppp");
    if (::access(files.pppd.c_str(), X_OK) != 0)
        return refuse(kDialUpServiceMissing, "korvelin: соединение не начато: запускать " + files.pppd +
                                                 " могут только члены группы dip; добавьте в неё пользователя "
                                                 "(sudo adduser \"$USER\" dip) и войдите в систему заново");
    for (const std::string& file : {files.peers, files.chatScript})
        if (::stat(file.c_str(), &st) != 0)
            return refuse(kDialUpServiceMissing, "korvelin: соединение не начато: нет файла " + file +
                                                     "; установите файлы pppd программы Korvelin");

    const std::optional<ModemPort> port = findModemPort(registry_, entry.deviceName, paths_.ports);
    if (!port || port->device.empty())
        return refuse(kPortNotAvailable, "korvelin: соединение не начато: нет порта модема для устройства \"" +
                                             toUtf8(entry.deviceName) + "\"");
    if (::access(port->device.c_str(), R_OK | W_OK) != 0)
        return refuse(kPortNotAvailable, "korvelin: соединение не начато: открывать " + port->device +
                                             " могут только члены группы dialout; добавьте в неё пользователя "
                                             "(sudo adduser \"$USER\" dialout) и войдите в систему заново");
    // Only pppds this program tracks as running count; a pppd started elsewhere on the port is not
    // seen here.
    for (const Pppd& p : pppds_)
        if (p.running && p.device == port->device)
            return refuse(kPortAlreadyOpen, "korvelin: соединение не начато: pppd уже работает на " + port->device);

    // The dial's own credentials go first; empty ones fall back to those stored with the entry.
    PppDial settings{entry, port->device, request.phoneNumber.empty() ? entry.localPhoneNumber : request.phoneNumber,
                     port->initLine, request.userName, request.password.value_or("")};
    // A stored password is used only when the request has none at all; a request with an empty
    // password keeps it empty.
    const auto stored = credentials_.find(path + '\n' + request.entryName);
    if (stored != credentials_.end()) {
        if (settings.userName.empty()) settings.userName = stored->second.userName;
        if (!request.password) settings.password = stored->second.password.value_or("");
    }
    const PppdCommandOrRefusal command = pppdCommand(files, settings);
    if (!command.refusal.empty()) return refuse(kInvalidParameter, command.refusal);

    const pid_t pid = spawnPppd(command.command);
    if (pid <= 0) return refuse(kPortNotAvailable, "korvelin: соединение не начато: не удалось запустить " + files.pppd);

    Pppd started;
    started.pid = pid;
    started.child = true;
    started.device = port->device;
    // The handle is the bare pid (interface index 0), which marks a dial whose link is not yet
    // known.
    started.record = {static_cast<ConnectionHandle>(pid), request.entryName, "modem", entry.deviceName, phonebook, 0};
    started.onProgress = std::move(onProgress);
    started.reported = kStateConnectDevice;
    // The first progress report is sent before returning, so the caller sees the dial start even
    // if it never polls.
    if (started.onProgress) started.onProgress(kStateConnectDevice);
    pppds_.push_back(std::move(started));
    handle = static_cast<ConnectionHandle>(pid);
    return 0;
}

void PppDialUp::poll() {
    for (Pppd& p : pppds_) {
        if (!p.running) continue;
        if (p.child) {
            int status = 0;
            // WNOHANG keeps poll from waiting; ECHILD means the child was reaped elsewhere, and it
            // is taken as ended too.
            const pid_t done = ::waitpid(p.pid, &status, WNOHANG);
            if (done == p.pid || (done < 0 && errno == ECHILD)) {
                p.running = false;
                // pppd's exit reason is reported only for a normal exit that was not caused by our
                // own hang-up.
                if (done == p.pid && WIFEXITED(status) && !p.hungUp) {
                    const std::string why = pppdEndReason(WEXITSTATUS(status), paths_.files);
                    if (!why.empty()) report(why);
                }
            }
        } else {
            // A pppd that is not our child cannot be waited for, so /proc tells whether it still
            // runs.
            p.running = isRunningPppd(p.pid);
        }
        if (!p.running) {
            // Disconnected is reported once: the handler is dropped so later polls stay quiet.
            if (p.onProgress) p.onProgress(kConnectionDisconnected);
            p.onProgress = nullptr;
            continue;
        }
        // SIGTERM was sent at hang-up; a pppd still running after the grace period gets SIGKILL
        // once.
        if (p.hungUp && !p.killed && now_() - p.hungUpAt >= kHangUpGraceMs) {
            ::kill(p.pid, SIGKILL);
            p.killed = true;
        }
    }
    // Ended ones stay a while for the status of their handles; the oldest go first.
    constexpr std::size_t kKeptEnded = 8;
    std::size_t ended = 0;
    for (const Pppd& p : pppds_) ended += p.running ? 0 : 1;
    // pppds_ is in the order records were added, so erasing ended ones from the front drops the
    // oldest: with 10 ended, the first two ended records go.
    for (auto it = pppds_.begin(); ended > kKeptEnded && it != pppds_.end();)
        if (!it->running) {
            it = pppds_.erase(it);
            --ended;
        } else {
            ++it;
        }
}

ConnectionHandle PppDialUp::handleOf(const PppInterface& i) const {
    // The inverse of pidOf and indexOf: the index goes in the high 32 bits and pppd's pid in the
    // low ones.
    return (static_cast<ConnectionHandle>(i.index) << kIndexShift) | static_cast<ConnectionHandle>(i.pppdPid);
}

PppDialUp::Pppd* PppDialUp::find(pid_t pid) {
    // A zero or negative pid never matches, so a handle with an unknown pid finds no record.
    if (pid <= 0) return nullptr;
    for (Pppd& p : pppds_)
        if (p.pid == pid) return &p;
    return nullptr;
}

// Searches only the last listing; callers relist when this finds nothing.
const PppInterface* PppDialUp::listedLink(ConnectionHandle handle) const {
    for (const PppInterface& i : interfaces_)
        if (handleOf(i) == handle) return &i;
    return nullptr;
}

// connections is reused: existing elements are overwritten, it grows only when needed, and it is
// cut to the number written, at most limit.
void PppDialUp::enumerateConnections(std::vector<ConnectionRecord>& connections, std::size_t limit) {
    poll();
    links_.list(interfaces_);
    std::size_t count = 0;
    const auto add = [&](const ConnectionRecord& record, ConnectionHandle handle) {
        if (count >= limit) return;
        if (count == connections.size()) connections.emplace_back();
        connections[count] = record;
        connections[count].handle = handle;
        ++count;
    };
    for (const PppInterface& i : interfaces_) {
        Pppd* ours = find(static_cast<pid_t>(i.pppdPid));
        // A link whose pppd is not a running child of ours is listed under its interface name,
        // with device type "ppp" and no phone book.
        if (!ours || !ours->child || !ours->running) {
            add({0, i.name, "ppp", i.name, {}, 0}, handleOf(i));
            continue;
        }
        // Connected is reported once per dial, the first time its link is listed as up, and only
        // here, not in poll.
        if (i.up && ours->reported != kConnectionConnected && ours->onProgress) {
            ours->reported = kConnectionConnected;
            ours->onProgress(kConnectionConnected);
        }
        add(ours->record, handleOf(i));
    }
    // A dial of ours whose link is not there (yet, or again while pppd redials) is a
    // connection being made.
    for (const Pppd& p : pppds_) {
        if (!p.running || !p.child) continue;
        bool linked = false;
        for (const PppInterface& i : interfaces_) linked = linked || i.pppdPid == p.pid;
        // Such a dial is listed under its pid-only handle from dial.
        if (!linked) add(p.record, p.record.handle);
    }
    connections.resize(count);
}

std::uint32_t PppDialUp::connectionState(ConnectionHandle handle) {
    // Handle 0 is what a failed dial leaves, so it has no state.
    if (handle == 0) return kConnectionNoState;
    poll();
    const pid_t pid = pidOf(handle);
    const Pppd* ours = find(pid);
    if (const int index = indexOf(handle)) {
        // A link: the interface listed last, looked at again alone.
        const PppInterface* link = listedLink(handle);
        if (!link) {
            links_.list(interfaces_);
            link = listedLink(handle);
        }
        const std::optional<bool> up = link ? links_.up(link->name, index) : std::nullopt;
        // A link that exists but is not up is still negotiating, so it is reported as
        // authenticating.
        if (up) return *up ? kConnectionConnected : kStateAuthenticate;
        // A vanished link whose pppd is known to us has ended; otherwise nothing is known of the
        // handle.
        return ours ? kConnectionDisconnected : kConnectionNoState;
    }
    // A dial's handle: its link once there is one, else how its pppd does.
    if (pid > 0) {
        // The listing is refreshed, so a dial's handle reports its link's state as soon as pppd's
        // interface appears.
        links_.list(interfaces_);
        for (const PppInterface& i : interfaces_)
            if (i.pppdPid == pid) return i.up ? kConnectionConnected : kStateAuthenticate;
    }
    if (ours) return ours->running ? kStateConnectDevice : kConnectionDisconnected;
    // A pppd from a pid file or another run is taken to be dialing while /proc says it runs.
    if (pid > 0 && isRunningPppd(pid)) return kStateConnectDevice;
    return kConnectionNoState;
}

// The link as the last listing found it; pppd's replacedefaultroute (in the peers file) gives it
// the default route while it is up, unless the system refused pppd that.
std::optional<bool> PppDialUp::carriesDefaultRoute(ConnectionHandle handle) {
    // Uses the last listing without refreshing it, so a link not yet listed gives nullopt.
    const PppInterface* link = listedLink(handle);
    if (!link) return std::nullopt;
    std::string table;
    // Any failure to read or parse the routing table gives nullopt, not false.
    if (readWholeFile(paths_.routes.string(), table) != FileRead::Ok) return std::nullopt;
    const std::optional<std::string> carrier = defaultRouteInterface(table);
    if (!carrier) return std::nullopt;
    return *carrier == link->name;
}

// Ends the pppd of the handle, whether it dials or runs a link.
void PppDialUp::hangUp(ConnectionHandle handle) {
    poll();
    const pid_t pid = pidOf(handle);
    Pppd* p = find(pid);
    if (!p) {
        // Only a running pppd is signalled, so a stale pid that now belongs to another program is
        // left alone.
        if (pid <= 0 || !isRunningPppd(pid)) return;
        // Another run of this program, or another program, started it: ended all the same.
        Pppd other;
        other.pid = pid;
        // Recorded so that poll follows it and can apply the grace-period SIGKILL to it as to our
        // own.
        pppds_.push_back(other);
        p = &pppds_.back();
    }
    // A second hang-up does not restart the grace period or signal again.
    if (!p->running || p->hungUp) return;
    p->hungUp = true;
    p->hungUpAt = now_();
    ::kill(p->pid, SIGTERM);
}

// Drops the handle, the open counters and the totals kept so far.
void PppDialUp::Statistics::reset() {
    handle_ = 0;
    counters_.close();
    sent_ = received_ = 0;
}

// The counters are closed so that the next refresh opens the new handle's link; the totals are
// kept.
void PppDialUp::Statistics::bind(ConnectionHandle handle) {
    handle_ = handle;
    counters_.close();
}

// The counters belong to one link: a dial's handle has none, and a link that ends and comes
// back is another connection with a handle of its own.
void PppDialUp::Statistics::refresh() {
    // Index 0 is a dial's handle, which has no link and so no counters.
    const int index = indexOf(handle_);
    if (index == 0) return;
    if (!counters_.isOpen()) {
        const PppInterface* link = owner_.listedLink(handle_);
        if (!link) {
            // The link may have appeared since the last listing, so one fresh listing is tried
            // before giving up.
            owner_.links_.list(owner_.interfaces_);
            link = owner_.listedLink(handle_);
        }
        if (!link || !counters_.open(owner_.paths_.sys, link->name, index)) return;
    }
    std::uint64_t sent = 0, received = 0;
    if (!counters_.read(sent, received)) return;
    // Totals only grow, so a smaller reading leaves them unchanged.
    if (sent > sent_) sent_ = sent;
    if (received > received_) received_ = received;
}

} // namespace korvelin
