#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The machine's PPP links as the kernel shows them in sysfs: every network interface of type
// 512, with the pppd that runs it (its pid file names the interface), whether it is up, and
// its 64-bit byte counters.
namespace korvelin {

struct PppInterface {
    std::string name;     // "ppp0"
    int index = 0;        // the kernel's interface index: a new link never has an old one's
    bool up = false;      // administratively up and not reported down
    long pppdPid = 0;     // from <run>/<name>.pid; 0 when there is none
};

// The PPP interfaces under <sys>/class/net in the order they were made; `found` is reused.
void listPppInterfaces(const std::filesystem::path& sys, const std::filesystem::path& run,
                       std::vector<PppInterface>& found);

// Whether the interface `name` with index `index` is up; nothing when it is gone (a link
// that came back under the same name is another interface, with another index).
std::optional<bool> interfaceUp(const std::filesystem::path& sys, const std::string& name, int index);

// The byte counters of one interface, kept open: each read is one call, and an interface that
// is gone (even when a new one has its name) fails to read instead of giving another's figures.
class InterfaceCounters {
public:
    InterfaceCounters() = default;
    ~InterfaceCounters() { close(); }
    InterfaceCounters(const InterfaceCounters&) = delete;
    InterfaceCounters& operator=(const InterfaceCounters&) = delete;

    // Opens the counters of `name` when it still has `index`; false when it does not.
    bool open(const std::filesystem::path& sys, const std::string& name, int index);
    void close();
    bool isOpen() const { return sent_ >= 0; }
    // Bytes sent and received since the interface was made; false when they cannot be read.
    bool read(std::uint64_t& sent, std::uint64_t& received) const;

private:
    int sent_ = -1;
    int received_ = -1;
};

} // namespace korvelin
