#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialup.h"
#include "platform/locale.h"
#include "platform/sim/sim_clock.h"

namespace korvelin::sim {

// The simulated machine's regional settings, as the test chooses them.
class SimLocale : public Locale {
public:
    std::string decimalSeparator() const override { return separator; }
    std::uint32_t defaultCountryCode() const override { return countryCode; }
    std::string longTimeFormat() const override { return timeFormat; }

    std::string separator = ",";   // "" when the setting cannot be read
    std::uint32_t countryCode = 7;
    std::string timeFormat = "H:mm:ss"; // as a Russian desktop shows the time
};

// The simulated dial-up service. Connections live on the clock: a dial is listed at once,
// connects after a while, then counts bytes at scripted rates; a hang-up ends it after a
// while. Everything is worked out from the clock when asked, so it runs the same on virtual
// time and on the real clock of the demo.
class SimDialUp : public DialUp, private ConnectionStatistics {
public:
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    // How the next dials go.
    struct DialScript {
        std::uint32_t result = 0;          // not 0: the dial is refused at once
        std::int64_t connectAfterMs = 1500;
        std::int64_t failAfterMs = -1;     // 0 or more: the dial gives up then, never connected
        std::int64_t hangUpTakesMs = 200;  // from the hang-up to the end
        std::uint64_t sentPerSecond = 6'000;       // on average; the rate swings around it
        std::uint64_t receivedPerSecond = 48'000;
    };

    explicit SimDialUp(SimClock& clock) : clock_(clock) {}

    std::string userPhonebook() const override { return phonebook; }
    std::uint32_t writeEntry(const std::string& phonebook, const std::string& entryName,
                             const DialEntry& entry) override;
    void setCredentials(const std::string& phonebook, const std::string& entryName, const std::string& userName,
                        const std::optional<std::string>& password) override;
    bool writePhonebookValue(const std::string& phonebook, const std::string& section, const std::string& key,
                             const std::string& value) override;
    std::uint32_t dial(const std::string& phonebook, const DialRequest& request, ConnectionHandle& handle,
                       ProgressHandler onProgress) override;
    void enumerateConnections(std::vector<ConnectionRecord>& connections, std::size_t limit) override;
    std::uint32_t connectionState(ConnectionHandle handle) override;
    void hangUp(ConnectionHandle handle) override;
    ConnectionStatistics& statistics() override { return *this; }
    std::optional<bool> carriesDefaultRoute(ConnectionHandle) override { return defaultRouteHere; }

    // --- for tests and the demo ---
    struct Credentials {
        std::string userName;
        std::optional<std::string> password;
        bool operator==(const Credentials&) const = default;
    };
    std::string phonebook = "sim/rasphone.pbk";
    DialScript script;
    std::uint32_t entryWriteResult = 0;             // not 0: entry writes are refused
    bool phonebookWritable = true;
    std::map<std::string, DialEntry> entries;        // by entry name, as last written
    std::map<std::string, Credentials> credentials;  // by entry name
    std::map<std::string, std::map<std::string, std::string>> phonebookValues; // section -> key -> value
    std::vector<DialRequest> dials;                  // every dial asked for
    std::vector<ConnectionHandle> hangUps;           // every hang-up asked for

    // Another program's connection, already up; listed first when `first`, else last.
    ConnectionHandle injectConnection(const std::string& entryName, std::uint64_t sentPerSecond,
                                      std::uint64_t receivedPerSecond, bool first = false);
    // The network or another program ends the connection now.
    void dropConnection(ConnectionHandle handle);
    // Moves a connection's counters on by these many bytes at once.
    void addBytes(ConnectionHandle handle, std::uint64_t sent, std::uint64_t received);
    // The bytes a connection has counted by now.
    std::uint64_t bytesSent(ConnectionHandle handle) const;
    std::uint64_t bytesReceived(ConnectionHandle handle) const;
    ConnectionHandle boundConnection() const { return bound_; }
    int statisticsResets = 0;
    // What every connection answers about the default route; false: the machine's other network
    // keeps it, nothing: the service cannot tell.
    std::optional<bool> defaultRouteHere = true;

private:
    struct Connection {
        ConnectionRecord record;
        std::int64_t connectedAt = 0;   // kNever: never connects
        std::int64_t endsAt = kNever;
        std::int64_t hangUpTakesMs = 0;
        std::uint64_t sentPerSecond = 0;
        std::uint64_t receivedPerSecond = 0;
        std::uint64_t extraSent = 0;
        std::uint64_t extraReceived = 0;
    };

    // ConnectionStatistics
    void reset() override;
    void bind(ConnectionHandle handle) override { bound_ = handle; }
    void refresh() override;
    std::uint64_t totalSent() const override { return totalSent_; }
    std::uint64_t totalReceived() const override { return totalReceived_; }

    const Connection* find(ConnectionHandle handle) const;
    Connection* find(ConnectionHandle handle);
    bool listed(const Connection& c) const { return clock_.now() < c.endsAt; }
    std::uint64_t counted(const Connection& c, std::uint64_t perSecond, std::uint64_t extra) const;
    ConnectionHandle add(Connection c, bool first);

    SimClock& clock_;
    std::vector<Connection> connections_;  // in listing order, ended ones included
    ConnectionHandle nextHandle_ = 0x10000;
    ConnectionHandle bound_ = 0;
    std::uint64_t totalSent_ = 0;
    std::uint64_t totalReceived_ = 0;
};

} // namespace korvelin::sim
