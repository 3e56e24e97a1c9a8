// The dial-up connection: the entry "3G Modem" written and dialled, the hang-up with its short
// wait, the status tick that follows the first listed connection, and the APN command.
#include <string_view>

#include "app/form1.h"
#include "app/registry_access.h"
#include "app/text.h"
#include "connection/apn.h"
#include "connection/dial_entry.h"

namespace korvelin {
namespace {

// At most this many connections are looked at by a tick.
constexpr std::size_t kMaxListedConnections = 8;
// The hang-up waits this long for the connection to end, querying it every step.
constexpr std::uint32_t kHangUpWaitMs = 3000;
constexpr int kHangUpStepMs = 50;

// The Modem device class: one numbered subkey per installed modem.
constexpr const char* kModemClassKey = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kApnChanged = "APN точка изменена !";
constexpr const char* kTrafficElsewhere = "Трафик идёт не через модем";
constexpr const char* kApnRefused =
    "APN не принята: допустимы латинские буквы, цифры, точка, дефис и подчёркивание, не больше 180";

// The modem devices whose extra initialisation string carries the APN.
constexpr std::string_view kApnModems[] = {
    "ZTE Proprietary USB Modem",
    "ZTE Proprietary HS-USB Modem",
    "HUAWEI Mobile Connect - 3G Modem",
    "HUAWEI Mobile Connect - Modem",
};

// The two looks of the connection controls.
void idleLook(TForm1& f) {
    f.N20.setVisible(false);
    setEnabled({&f.Edit5, &f.Edit7}, true);
    f.N19.setVisible(true);
}

void connectedLook(TForm1& f) {
    f.N20.setVisible(true);
    setEnabled({&f.Edit5, &f.Edit7}, false);
    f.N19.setVisible(false);
}

} // namespace

bool TForm1::dialUpConnected() { return lastConnectionState() == kConnectionConnected; }

bool TForm1::WritePhonebookValue(const std::string& file, const std::string& section, const std::string& key,
                                 const std::string& value) {
    return platform.dialup && platform.dialup->writePhonebookValue(file, section, key, value);
}

// "Подключить": the entry is written anew each time, so changes made with other tools are
// replaced, then dialled. Failures are silent: the look tells.
void TForm1::N19Click() {
    DialUp* dialup = platform.dialup;
    const std::string phonebook = dialup ? dialup->userPhonebook() : std::string();
    const DialEntry entry = modemDialEntry(dialDeviceName(Label1.text()), platform.locale);
    loadPassword(); // the secret service is asked only when the password is wanted
    std::optional<std::string> password;
    if (!Edit4.text().empty()) password = Edit4.text();

    const std::uint32_t written = dialup ? dialup->writeEntry(phonebook, kDialEntryName, entry) : kDialUpServiceMissing;
    if (written == 0) dialup->setCredentials(phonebook, kDialEntryName, Edit3.text(), password);
    WritePhonebookValue(phonebook, kDialEntryName, "ConnectBPS", "3600000");

    DialHandle = 0;
    std::uint32_t result = kDialUpServiceMissing;
    if (dialup) {
        DialRequest request;
        request.entryName = kDialEntryName;
        request.phoneNumber = kDialNumber;
        // The same login as stored with the entry, so a dialler that reads the request alone
        // needs no copy of the password at rest.
        request.userName = Edit3.text();
        request.password = password;
        result = dialup->dial(phonebook, request, DialHandle,
                              [state = lastConnectionState_](std::uint32_t code) { state->store(code); });
    }
    if (result == 0) {
        Edit5.setEnabled(false);
        N19.setVisible(false);
        N20.setVisible(true);
        return;
    }
    TimerStatus.setEnabled(true);
    N20.setVisible(false);
    Edit5.setEnabled(true);
    N19.setVisible(true);
}

// "Отключить": hangs up what is followed, or else what was dialled last, and waits up to three
// seconds for it to end. The wait does not process messages, as the dial-up service's own
// hang-up does not, so nothing else runs meanwhile.
void TForm1::N20Click() {
    if (DialHandle == 0 && TrackedHandle == 0) return;
    if (TrackedHandle == 0) TrackedHandle = DialHandle;
    if (platform.dialup) platform.dialup->hangUp(TrackedHandle);
    MessageLoop& loop = platform.loop;
    const std::uint32_t began = loop.tickCount();
    for (;;) {
        const std::uint32_t state =
            platform.dialup ? platform.dialup->connectionState(TrackedHandle) : kConnectionNoState;
        lastConnectionState_->store(state);
        if (state == kConnectionDisconnected || state == kConnectionNoState) break;
        if (loop.tickCount() - began > kHangUpWaitMs) break;
        loop.sleep(kHangUpStepMs);
    }
    Edit5.setEnabled(true);
    N19.setVisible(true);
    N20.setVisible(false);
}

// Once a second: follows the first listed connection, keeps the looks in step with the list
// and counts the followed connection's traffic.
void TForm1::TimerStatusTimer() {
    listedConnections_.clear();
    if (platform.dialup) platform.dialup->enumerateConnections(listedConnections_, kMaxListedConnections);
    if (listedConnections_.size() > kMaxListedConnections) listedConnections_.resize(kMaxListedConnections);
    if (!connectionsAtStart) {
        connectionsAtStart.emplace();
        for (const ConnectionRecord& c : listedConnections_) connectionsAtStart->push_back(c.handle);
    }
    const bool changed = listedConnections_ != previousConnections;
    previousConnections.swap(listedConnections_);
    const std::vector<ConnectionRecord>& connections = previousConnections;
    forgetCountsNotListed(connections);

    if (connections.empty()) {
        if (TrackedHandle != 0) {
            TrackedHandle = 0;
            routeNote.setText("");
            idleLook(*this);
            connectionEnded();
            return;
        }
        // A dial that started and failed before any tick listed it would otherwise leave
        // "Отключить" showing until some connection came and went.
        idleLook(*this);
        return;
    }

    const ConnectionHandle first = connections.front().handle;
    if (first != TrackedHandle) {
        // A new connection replaces the followed one without an empty list between: what the
        // old one spent goes into the balance before the counting starts over, and its count is
        // kept while it is still listed, so that none of its bytes is charged twice.
        if (TrackedHandle != 0) {
            connectionEnded();
            keepCount(TrackedHandle);
        }
        TrackedHandle = first;
        restartStatistics(first);
    }
    if (changed) connectedLook(*this);
    const std::uint32_t state = platform.dialup->connectionState(TrackedHandle);
    lastConnectionState_->store(state);
    if (state == kConnectionConnected) sampleStatistics();
    showDefaultRoute(state);
}

// A connection that is up but leaves the default route to another network (one that pppd
// was not allowed to take it from, or another program's) carries little of the traffic that
// is counted and charged: the window says so. A service that cannot tell shows nothing.
void TForm1::showDefaultRoute(std::uint32_t state) {
    std::optional<bool> carries;
    if (state == kConnectionConnected) carries = platform.dialup->carriesDefaultRoute(TrackedHandle);
    routeNote.setText(carries && !*carries ? ansi(kTrafficElsewhere) : "");
}

// The exit with auto-disconnect saves the balance without another tick: the balance left by
// the connection just hung up goes into the field first, unless it is still up.
void TForm1::carryBalanceAtExit() {
    if (dialUpConnected()) return;
    connectionEnded();
}

// "Принять APN": every modem of the Modem class that dials through the stick gets the APN as its
// extra initialisation string.
void TForm1::Button5Click() {
    if (!isSafeApn(AdvComboBox1.text())) {
        ShowTrayBalloon("", ansi(kApnRefused));
        return;
    }
    SetModemApn(kModemClassKey, RegistryRoot::LocalMachine, "DriverDesc");
}

void TForm1::SetModemApn(const std::string& path, RegistryRoot root, const std::string& name) {
    if (!platform.registry) return;
    const std::unique_ptr<RegistryKey> key = platform.registry->openKey(root, path, kKeyReadWrite, true);
    if (!key) return;
    if (const std::optional<std::string> description = readTextValue(*key, name)) {
        for (std::string_view modem : kApnModems) {
            if (*description != modem) continue;
            writeTextValue(key.get(), "UserInit", apnUserInit(AdvComboBox1.text()));
            ShowTrayBalloon("", ansi(kApnChanged));
            break;
        }
    }
    for (const std::string& subkey : subkeyNames(*key))
        SetModemApn(path.empty() ? subkey : path + "\\" + subkey, root, name);
}

} // namespace korvelin
