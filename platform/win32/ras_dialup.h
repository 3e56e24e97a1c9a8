#pragma once

#include <windows.h>
#include <ras.h>

#include <list>
#include <mutex>
#include <vector>

#include "platform/dialup.h"

namespace korvelin::win32 {

// Windows' own dial-up service (rasapi32): the entry in the user's phone book, dials with a
// notifier, the active connections, their states and byte counters. Error results are the
// service's numbers. The phone book is the file the service keeps for the user.
class RasDialUp : public DialUp {
public:
    RasDialUp() = default;
    RasDialUp(const RasDialUp&) = delete;
    RasDialUp& operator=(const RasDialUp&) = delete;

    // %APPDATA%\Microsoft\Network\Connections\Pbk\rasphone.pbk; "" when the folder is unknown.
    std::string userPhonebook() const override;
    std::uint32_t writeEntry(const std::string& phonebook, const std::string& entryName,
                             const DialEntry& entry) override;
    void setCredentials(const std::string& phonebook, const std::string& entryName, const std::string& userName,
                        const std::optional<std::string>& password) override;
    bool writePhonebookValue(const std::string& phonebook, const std::string& section, const std::string& key,
                             const std::string& value) override;
    // The request's callbackId is not passed on: the service hands that number to the
    // notifier, which takes it for the dial's own record.
    std::uint32_t dial(const std::string& phonebook, const DialRequest& request, ConnectionHandle& handle,
                       ProgressHandler onProgress) override;
    void enumerateConnections(std::vector<ConnectionRecord>& connections, std::size_t limit) override;
    std::uint32_t connectionState(ConnectionHandle handle) override;
    void hangUp(ConnectionHandle handle) override;
    ConnectionStatistics& statistics() override { return statistics_; }

    // The dials whose notifier the service may still call (for tests).
    std::size_t dialRecords() const { return dials_.size(); }

private:
    // RasGetConnectionStatistics' counters of the bound connection.
    class Statistics : public ConnectionStatistics {
    public:
        void reset() override;
        void bind(ConnectionHandle handle) override { handle_ = handle; }
        void refresh() override;
        std::uint64_t totalSent() const override { return sent_; }
        std::uint64_t totalReceived() const override { return received_; }

    private:
        ConnectionHandle handle_ = 0;
        std::uint64_t sent_ = 0;
        std::uint64_t received_ = 0;
    };

    // What a dial's notifier reaches through the callback number; kept until the connection
    // has ended, since the service may call the notifier at any time until then.
    struct Dial {
        RasDialUp* owner;
        ProgressHandler onProgress;
        HRASCONN connection = nullptr;
    };

    static DWORD WINAPI notify(ULONG_PTR callbackId, DWORD subEntry, HRASCONN connection, UINT message,
                               RASCONNSTATE state, DWORD error, DWORD extendedError);
    // A dial that failed still holds its handle, and with it the modem's port, until it is
    // hung up; the notifier must not hang up itself, so the next call here does.
    void hangUpFailedDials();
    // Erases the records of dials whose connection is gone: the service calls their notifier
    // no more.
    void forgetEndedDials();

    std::list<Dial> dials_;
    std::mutex failedMutex_;
    std::vector<HRASCONN> failed_; // failed dials the notifier reported, not yet hung up
    std::vector<RASCONNW> listed_; // the buffer of the last listing, reused
    Statistics statistics_;
};

} // namespace korvelin::win32
