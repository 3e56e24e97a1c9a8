#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The dial-up service as the core sees it: a phone book holding entries, dialling an entry,
// the active connections, their states, hanging up, and the byte counters of one connection.
// Names, texts and paths are the core's Windows-1251 text; a realisation converts at its edge.
// The numbers (options, states, error codes) are the ones the Windows dial-up service uses, so
// that a realisation on that service passes them through and others map onto them.
namespace korvelin {

// A connection's handle; 0 stands for none. Wide enough for a pointer on every target.
using ConnectionHandle = std::uint64_t;

// Connection states as a status query or a dial's progress reports them.
inline constexpr std::uint32_t kConnectionConnected = 0x2000;
inline constexpr std::uint32_t kConnectionDisconnected = 0x2001;
// No state at all: the query had handle 0 or failed.
inline constexpr std::uint32_t kConnectionNoState = 601;

// The result of every operation when the dial-up service cannot be loaded.
inline constexpr std::uint32_t kDialUpServiceMissing = 1157;

// Entry options (first set).
inline constexpr std::uint32_t kEntryUseCountryAndAreaCodes = 0x00000001;
inline constexpr std::uint32_t kEntrySpecificIpAddress = 0x00000002;
inline constexpr std::uint32_t kEntrySpecificNameServers = 0x00000004;
inline constexpr std::uint32_t kEntryIpHeaderCompression = 0x00000008;
inline constexpr std::uint32_t kEntryRemoteDefaultGateway = 0x00000010;
inline constexpr std::uint32_t kEntryDisableLcpExtensions = 0x00000020;
inline constexpr std::uint32_t kEntryModemLights = 0x00000100;
inline constexpr std::uint32_t kEntrySoftwareCompression = 0x00000200;
inline constexpr std::uint32_t kEntryShowDialingProgress = 0x04000000;
// Entry options (second set).
inline constexpr std::uint32_t kEntry2SecureFileAndPrint = 0x00000001;
inline constexpr std::uint32_t kEntry2SecureClientForMsNet = 0x00000002;
inline constexpr std::uint32_t kEntry2DontNegotiateMultilink = 0x00000004;
inline constexpr std::uint32_t kEntry2ReconnectIfDropped = 0x00000100;

inline constexpr std::uint32_t kFramingPpp = 1;         // framing protocol
inline constexpr std::uint32_t kNetworkProtocolIp = 4;  // network protocols: TCP/IP
inline constexpr std::uint32_t kDialModeDialAll = 1;
inline constexpr std::uint32_t kIdleDisconnectDisabled = 0xFFFFFFFF;
inline constexpr std::uint32_t kEntryTypePhone = 1;
inline constexpr std::uint32_t kEncryptionOptional = 3;

// A phone book entry: every setting the entry write hands over, plain so that two entries
// compare field by field. A default-made entry has every option off, every text empty and
// every number 0.
struct DialEntry {
    std::uint32_t options = 0;       // kEntry... bits
    std::uint32_t options2 = 0;      // kEntry2... bits
    std::uint32_t options3 = 0;
    std::uint32_t countryId = 0;
    std::uint32_t countryCode = 0;
    std::string areaCode;
    std::string localPhoneNumber;
    std::uint32_t alternateOffset = 0;
    std::string ipAddress;           // dotted quad; "0.0.0.0": the server assigns it
    std::string dnsAddress;
    std::string dnsAltAddress;
    std::string winsAddress;
    std::string winsAltAddress;
    std::uint32_t frameSize = 0;
    std::uint32_t netProtocols = 0;  // kNetworkProtocol... bits
    std::uint32_t framingProtocol = 0;
    std::string script;
    std::string autodialDll;
    std::string autodialFunction;
    std::string deviceType;
    std::string deviceName;
    std::string x25PadType;
    std::string x25Address;
    std::string x25Facilities;
    std::string x25UserData;
    std::uint32_t channels = 0;
    std::uint32_t subEntries = 0;
    std::uint32_t dialMode = 0;
    std::uint32_t dialExtraPercent = 0;
    std::uint32_t dialExtraSampleSeconds = 0;
    std::uint32_t hangUpExtraPercent = 0;
    std::uint32_t hangUpExtraSampleSeconds = 0;
    std::uint32_t idleDisconnectSeconds = 0;
    std::uint32_t type = 0;          // kEntryType...
    std::uint32_t encryptionType = 0;
    std::uint32_t customAuthKey = 0;
    std::string customDialDll;
    std::uint32_t vpnStrategy = 0;
    std::string dnsSuffix;
    std::uint32_t tcpWindowSize = 0;
    std::string prerequisitePhonebook;
    std::string prerequisiteEntry;
    std::uint32_t redialCount = 0;
    std::uint32_t redialPause = 0;   // seconds between redials

    bool operator==(const DialEntry&) const = default;
};

// What a dial asks for. Empty texts are not given.
struct DialRequest {
    std::string entryName;
    std::string phoneNumber;
    std::string callbackNumber;
    std::string userName;
    std::optional<std::string> password;  // given only when set
    std::string domain;
    std::uint32_t subEntry = 0;
    std::uint64_t callbackId = 0;
};

// One active connection as the service lists it. Two records are equal when every field is:
// that is how a change in the list between two looks is told.
struct ConnectionRecord {
    ConnectionHandle handle = 0;
    std::string entryName;
    std::string deviceType;
    std::string deviceName;
    std::string phonebook;
    std::uint32_t subEntry = 0;

    bool operator==(const ConnectionRecord&) const = default;
};

// Byte counters of one bound connection.
class ConnectionStatistics {
public:
    virtual ~ConnectionStatistics() = default;
    // Clears the counters of the connection bound before (when the service can) and unbinds
    // it; ends with a refresh that finds nothing bound, so both totals read 0.
    virtual void reset() = 0;
    // Later refreshes read the counters of `handle`.
    virtual void bind(ConnectionHandle handle) = 0;
    // Reads the bound connection's bytes sent and received since it began. Each total keeps
    // the larger of its stored and its new value, so neither goes down until the next reset;
    // a failed read keeps the stored totals.
    virtual void refresh() = 0;
    virtual std::uint64_t totalSent() const = 0;
    virtual std::uint64_t totalReceived() const = 0;
};

class DialUp {
public:
    // Records the latest state of a dial in progress. May be called on any thread, also after
    // dial() has returned; it must only record.
    using ProgressHandler = std::function<void(std::uint32_t state)>;

    virtual ~DialUp() = default;

    // The current user's phone book, as handed to the calls below.
    virtual std::string userPhonebook() const = 0;

    // Writes `entryName` into `phonebook`, replacing every setting it had. 0 when written.
    virtual std::uint32_t writeEntry(const std::string& phonebook, const std::string& entryName,
                                     const DialEntry& entry) = 0;
    // Stores the user name, and the password when one is given, with the entry.
    virtual void setCredentials(const std::string& phonebook, const std::string& entryName,
                                const std::string& userName,
                                const std::optional<std::string>& password) = 0;
    // Writes one more value into the entry's section of the phone book file, creating section
    // and key when missing. False when the write failed.
    virtual bool writePhonebookValue(const std::string& phonebook, const std::string& section,
                                     const std::string& key, const std::string& value) = 0;

    // Starts dialling; returns at once. 0 when the dial has started, then `handle` is the new
    // connection's handle (a refused dial may leave one there too). `onProgress` gets the
    // states of the dial as they come.
    virtual std::uint32_t dial(const std::string& phonebook, const DialRequest& request,
                               ConnectionHandle& handle, ProgressHandler onProgress) = 0;

    // The active connections in the service's order, at most `limit` of them, each from the
    // start of its dial (still dialling included) to its end; a failed call leaves
    // `connections` empty. `connections` is reused, so a steady list allocates nothing.
    virtual void enumerateConnections(std::vector<ConnectionRecord>& connections,
                                      std::size_t limit) = 0;
    // The state of `handle`; kConnectionNoState when the handle is 0 or the query fails.
    virtual std::uint32_t connectionState(ConnectionHandle handle) = 0;
    // Starts ending the connection; whether it ended shows in later status queries.
    virtual void hangUp(ConnectionHandle handle) = 0;

    virtual ConnectionStatistics& statistics() = 0;

    // Whether `handle`, a connection that is up, carries the machine's default route (the
    // traffic for every network without a nearer route); nothing when the service cannot tell.
    virtual std::optional<bool> carriesDefaultRoute(ConnectionHandle handle) {
        (void)handle;
        return std::nullopt;
    }
};

} // namespace korvelin
