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

// The interface's index, or nothing when it is gone.
std::optional<int> interfaceIndex(const std::filesystem::path& sys, const std::string& name);

// One of the interface's statistics ("tx_bytes", "rx_bytes"); nothing when it cannot be read.
std::optional<std::uint64_t> interfaceCounter(const std::filesystem::path& sys, const std::string& name,
                                              const char* counter);

} // namespace korvelin
