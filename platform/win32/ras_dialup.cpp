/*
 * Carries the core's dial-up calls to the Windows RAS functions, turning texts into wide strings
 * and converting handles to and from the core's integer ConnectionHandle. A dial passes the
 * address of its Dial record as the callback number. The service's notifier reports progress
 * through that record and queues a failed connection under failedMutex_. The queued connections
 * are hung up, and ended records dropped, at the start of the next dial, listing or state query.
 * Statistics follows the byte counters of one bound connection.
 */
#include "platform/win32/ras_dialup.h"

#include <raserror.h>
#include <shlobj.h>

#include "platform/win32/ras_entry.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

// The phone book argument: none (the service's default) when the core names none.
class PhonebookPath {
public:
    explicit PhonebookPath(const std::string& phonebook) : path_(wideFromAnsi(phonebook)) {}
    // An empty name gives nullptr, which means the service's default phone book. The pointer lives
    // as long as this object; in the calls below that object is a temporary kept alive to the end
    // of the call's full expression.
    const wchar_t* get() const { return path_.empty() ? nullptr : path_.c_str(); }

private:
    std::wstring path_;
};

// Handles round-trip through an integer. A nullptr becomes 0, which the methods below take to mean
// no connection.
HRASCONN connectionOf(ConnectionHandle handle) { return reinterpret_cast<HRASCONN>(static_cast<ULONG_PTR>(handle)); }

ConnectionHandle handleOf(HRASCONN connection) { return reinterpret_cast<ULONG_PTR>(connection); }

// Wine lists RasClearConnectionStatistics but ends the process when it is called.
bool serviceClearsStatistics() {
    // Decided once, on the first call, by whether ntdll exports Wine's version function.
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine;
}

// Clears a text that held a secret before it goes.
void wipe(wchar_t* text, std::size_t size) { SecureZeroMemory(text, size * sizeof(wchar_t)); }

} // namespace

std::string RasDialUp::userPhonebook() const {
    wchar_t appData[MAX_PATH] = {};
    // Gives an empty string on failure, which writePhonebookValue then refuses.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return {};
    return ansiFromWide(std::wstring(appData) + L"\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk");
}

std::uint32_t RasDialUp::writeEntry(const std::string& phonebook, const std::string& entryName,
                                    const DialEntry& entry) {
    RASENTRYW rasEntry = rasEntryOf(entry);
    return RasSetEntryPropertiesW(PhonebookPath(phonebook).get(), wideFromAnsi(entryName).c_str(), &rasEntry,
                                  sizeof rasEntry, nullptr, 0);
}

void RasDialUp::setCredentials(const std::string& phonebook, const std::string& entryName,
                               const std::string& userName, const std::optional<std::string>& password) {
    RASCREDENTIALSW credentials{};
    credentials.dwSize = sizeof credentials;
    // Without a password only the user name is in the mask, so the service leaves any stored
    // password as it is.
    credentials.dwMask = RASCM_UserName | (password ? RASCM_Password : 0);
    copyToField(credentials.szUserName, wideFromAnsi(userName));
    if (password) {
        std::wstring wide = wideFromAnsi(*password);
        copyToField(credentials.szPassword, wide);
        wipe(wide.data(), wide.size());
    }
    RasSetCredentialsW(PhonebookPath(phonebook).get(), wideFromAnsi(entryName).c_str(), &credentials, FALSE);
    wipe(credentials.szPassword, std::size(credentials.szPassword));
}

bool RasDialUp::writePhonebookValue(const std::string& phonebook, const std::string& section,
                                    const std::string& key, const std::string& value) {
    // Unlike the service calls, an empty phone book cannot stand for the default here, because the
    // profile functions need a file name.
    if (phonebook.empty()) return false;
    return WritePrivateProfileStringW(wideFromAnsi(section).c_str(), wideFromAnsi(key).c_str(),
                                      wideFromAnsi(value).c_str(), wideFromAnsi(phonebook).c_str()) != FALSE;
}

DWORD WINAPI RasDialUp::notify(ULONG_PTR callbackId, DWORD, HRASCONN connection, UINT, RASCONNSTATE state,
                               DWORD error, DWORD) {
    // The callback number is the address of a Dial in dials_. A list keeps each record at one
    // address while other records are added and erased.
    const Dial* dial = reinterpret_cast<const Dial*>(callbackId);
    if (!dial) return 1;
    if (dial->onProgress) dial->onProgress(static_cast<std::uint32_t>(state));
    // The lock guards failed_ against hangUpFailedDials swapping it out at the same time.
    if (error != 0 && connection) {
        std::lock_guard lock(dial->owner->failedMutex_);
        dial->owner->failed_.push_back(connection);
    }
    return 1; // keep the notifications coming
}

void RasDialUp::hangUpFailedDials() {
    std::vector<HRASCONN> failed;
    {
        std::lock_guard lock(failedMutex_);
        // The queue is swapped out under the lock and hung up outside it, so the notifier is never
        // kept waiting on a hang-up.
        failed.swap(failed_);
    }
    for (HRASCONN connection : failed) RasHangUpW(connection);
    forgetEndedDials();
}

void RasDialUp::forgetEndedDials() {
    for (auto it = dials_.begin(); it != dials_.end();) {
        RASCONNSTATUSW status{};
        status.dwSize = sizeof status;
        // Only ERROR_INVALID_HANDLE counts as gone. Any other result, success or another error,
        // keeps the record, since its notifier may still be called.
        const bool ended = RasGetConnectStatusW(it->connection, &status) == ERROR_INVALID_HANDLE;
        it = ended ? dials_.erase(it) : std::next(it);
    }
}

std::uint32_t RasDialUp::dial(const std::string& phonebook, const DialRequest& request, ConnectionHandle& handle,
                              ProgressHandler onProgress) {
    hangUpFailedDials();
    // The record must exist before RasDialW, because the notifier reaches it through
    // params.dwCallbackId.
    Dial& record = dials_.emplace_back(Dial{this, std::move(onProgress)});
    RASDIALPARAMSW params{};
    params.dwSize = sizeof params;
    copyToField(params.szEntryName, wideFromAnsi(request.entryName));
    copyToField(params.szPhoneNumber, wideFromAnsi(request.phoneNumber));
    copyToField(params.szCallbackNumber, wideFromAnsi(request.callbackNumber));
    copyToField(params.szUserName, wideFromAnsi(request.userName));
    if (request.password) {
        std::wstring wide = wideFromAnsi(*request.password);
        copyToField(params.szPassword, wide);
        wipe(wide.data(), wide.size());
    }
    copyToField(params.szDomain, wideFromAnsi(request.domain));
    params.dwSubEntry = request.subEntry;
    params.dwCallbackId = reinterpret_cast<ULONG_PTR>(&record);
    HRASCONN connection = nullptr;
    // Notifier type 2 (RasDialFunc2), which gets the callback number.
    const DWORD result = RasDialW(nullptr, PhonebookPath(phonebook).get(), &params, 2,
                                  reinterpret_cast<LPVOID>(&RasDialUp::notify), &connection);
    wipe(params.szPassword, std::size(params.szPassword));
    // A dial refused before it started has no connection, and its notifier is never called;
    // one that has a connection keeps its record until that is gone, hung up or not.
    if (connection)
        record.connection = connection;
    else
        dials_.pop_back();
    // A dial that failed but still got a connection is hung up here and reported as handle 0
    // together with the service's error. Its record stays until forgetEndedDials sees that the
    // handle is gone.
    if (result != 0 && connection) {
        RasHangUpW(connection);
        connection = nullptr;
    }
    handle = handleOf(connection);
    return result;
}

void RasDialUp::enumerateConnections(std::vector<ConnectionRecord>& connections, std::size_t limit) {
    hangUpFailedDials();
    // The buffer always has at least one entry, so it is never empty when the service is asked for
    // its size.
    listed_.resize(std::max<std::size_t>(limit, 1));
    DWORD count = 0;
    DWORD result = ERROR_BUFFER_TOO_SMALL;
    // The list may grow between the asking for its size and the reading: asked again then.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_TOO_SMALL; ++attempt) {
        for (RASCONNW& c : listed_) c.dwSize = sizeof c;
        DWORD bytes = static_cast<DWORD>(listed_.size() * sizeof(RASCONNW));
        result = RasEnumConnectionsW(listed_.data(), &bytes, &count);
        // On ERROR_BUFFER_TOO_SMALL, bytes holds the size needed, and one spare entry is added.
        // For example, with limit 4 and six connections: the first try asks for six, the buffer
        // becomes seven, the second try reads six, and four are shown.
        if (result == ERROR_BUFFER_TOO_SMALL) listed_.resize(bytes / sizeof(RASCONNW) + 1);
    }
    // After three tries that each found the buffer too small, or after any other error, the list
    // comes back empty.
    if (result != 0) count = 0;
    const std::size_t shown = std::min<std::size_t>({count, limit, listed_.size()});
    connections.resize(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const RASCONNW& c = listed_[i];
        ConnectionRecord& record = connections[i];
        record.handle = handleOf(c.hrasconn);
        record.entryName = ansiFromWide(c.szEntryName);
        record.deviceType = ansiFromWide(c.szDeviceType);
        record.deviceName = ansiFromWide(c.szDeviceName);
        record.phonebook = ansiFromWide(c.szPhonebook);
        record.subEntry = c.dwSubEntry;
    }
}

std::uint32_t RasDialUp::connectionState(ConnectionHandle handle) {
    hangUpFailedDials();
    // Handle 0, or a handle whose status cannot be read, gives kConnectionNoState. Otherwise the
    // result is the RASCONNSTATE number, whose connected and disconnected values the core's
    // constants are asserted to match.
    if (handle == 0) return kConnectionNoState;
    RASCONNSTATUSW status{};
    status.dwSize = sizeof status;
    if (RasGetConnectStatusW(connectionOf(handle), &status) != 0) return kConnectionNoState;
    return static_cast<std::uint32_t>(status.rasconnstate);
}

void RasDialUp::hangUp(ConnectionHandle handle) {
    if (handle != 0) RasHangUpW(connectionOf(handle));
}

void RasDialUp::Statistics::reset() {
    // Under Wine the service's counters are left as they are. In both cases the totals start over
    // at 0, and the statistics stay unbound until bind is called.
    if (handle_ != 0 && serviceClearsStatistics()) RasClearConnectionStatistics(connectionOf(handle_));
    handle_ = 0;
    sent_ = received_ = 0;
    refresh();
}

void RasDialUp::Statistics::refresh() {
    if (handle_ == 0) return;
    RAS_STATS stats{};
    stats.dwSize = sizeof stats;
    // A failed read keeps the last totals. A successful read extends them past any 32-bit wrap
    // through followCounter.
    if (RasGetConnectionStatistics(connectionOf(handle_), &stats) != 0) return;
    sent_ = followCounter(sent_, stats.dwBytesXmited);
    received_ = followCounter(received_, stats.dwBytesRcved);
}

} // namespace korvelin::win32
