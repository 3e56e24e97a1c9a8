#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/dialup.h"
#include "platform/linux/ppp_interfaces.h"
#include "platform/linux/pppd_command.h"

namespace korvelin {

class Registry;

// The dial-up service on Linux: pppd with chat on the modem port of the stick.
//
// - The phone book is an INI file in the user's settings folder; each entry is a section,
//   written atomically like the settings. Credentials are kept in memory only.
// - A dial finds the entry's device in the registry's Modem class (DriverDesc), takes its COM
//   name to the modem port and its "UserInit" for chat, and starts pppd without a shell; the
//   password reaches pppd on a pipe. Where pppd, its peers file, the right to run it or the
//   modem port is missing, the dial is refused with one line on standard error; when pppd
//   ends by itself (no kernel PPP, the modem did not connect, the link dropped), the reason
//   goes there too. The program shows nothing either way.
// - Connections are the PPP interfaces, and the pppd processes of this program still dialling.
//   A dial's handle is its pppd's pid; a link's handle adds the interface's index to the pid
//   of the pppd that runs it (from its pid file), so a link that drops and comes back under
//   the same pppd is a new connection whose counters start at 0, as the interface's do.
// - Hanging up sends SIGTERM to that pppd, and SIGKILL when it is still there once the
//   hang-up wait is over.
// - Byte counters are the interface's 64-bit statistics.
class PppDialUp : public DialUp {
public:
    struct Paths {
        PppFiles files;
        std::filesystem::path sys = "/sys";
        std::filesystem::path run = "/run"; // where pppd writes <interface>.pid
        std::filesystem::path routes = "/proc/net/route";
        std::string phonebook;              // "" for <config>/korvelin/dialup.ini
        std::string ports;                  // the COM names; "" for the user's ports folder
    };
    using Clock = std::function<std::int64_t()>;                 // monotonic milliseconds
    using Report = std::function<void(const std::string& line)>; // standard error by default

    // The states between the dial and the link, numbered as the dial-up service numbers them.
    static constexpr std::uint32_t kStateConnectDevice = 2; // pppd runs, the modem is dialled
    static constexpr std::uint32_t kStateAuthenticate = 5;  // the interface is there, not yet up
    // How long a pppd may take to end after SIGTERM: the hang-up wait of the disconnect.
    static constexpr std::int64_t kHangUpGraceMs = 3000;

    explicit PppDialUp(Registry& registry);
    PppDialUp(Registry& registry, Paths paths, Clock now = {}, Report report = {});
    // A pppd that still runs is left running: the link outlives the program.
    ~PppDialUp() override;

    std::string userPhonebook() const override;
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
    ConnectionStatistics& statistics() override { return statistics_; }
    // The link's interface against the kernel's default route.
    std::optional<bool> carriesDefaultRoute(ConnectionHandle handle) override;

private:
    // A pppd this program started or hung up.
    struct Pppd {
        pid_t pid = 0;
        bool child = false;           // started here, so waited for here
        bool running = true;
        bool hungUp = false;          // SIGTERM sent
        bool killed = false;          // SIGKILL sent
        std::int64_t hungUpAt = 0;
        std::string device;
        ConnectionRecord record;      // as listed while it dials
        ProgressHandler onProgress;   // dropped once the dial is over
        std::uint32_t reported = 0;
    };
    struct Credentials {
        std::string userName;
        std::optional<std::string> password;
    };

    class Statistics : public ConnectionStatistics {
    public:
        explicit Statistics(PppDialUp& owner) : owner_(owner) {}
        void reset() override;
        void bind(ConnectionHandle handle) override;
        void refresh() override;
        std::uint64_t totalSent() const override { return sent_; }
        std::uint64_t totalReceived() const override { return received_; }

    private:
        PppDialUp& owner_;
        ConnectionHandle handle_ = 0;
        InterfaceCounters counters_;  // the bound link's, once found
        std::uint64_t sent_ = 0;
        std::uint64_t received_ = 0;
    };

    std::string phonebookPath(const std::string& phonebook) const;
    ConnectionHandle handleOf(const PppInterface& i) const;
    Pppd* find(pid_t pid);
    // The link of `handle` in the last listing; nullptr when it was not listed.
    const PppInterface* listedLink(ConnectionHandle handle) const;
    // Waits for ended children, reports why they ended, kills those that outlived the wait.
    void poll();
    void report(const std::string& line) const;
    std::uint32_t refuse(std::uint32_t code, const std::string& line) const;

    Registry& registry_;
    Paths paths_;
    Clock now_;
    Report report_;
    std::vector<Pppd> pppds_;
    std::map<std::string, Credentials> credentials_;  // by phone book path and entry
    PppLinks links_;
    std::vector<PppInterface> interfaces_;             // the last look, reused at the next
    Statistics statistics_{*this};
};

} // namespace korvelin
