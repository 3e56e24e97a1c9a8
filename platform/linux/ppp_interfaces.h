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

// The PPP interfaces of <sys>/class/net, looked at once a second. An interface is known by its
// folder entry's inode number, so a look lists the folder and reads only what is new; the
// attributes of a PPP interface stay open between looks, so its state is one call each.
class PppLinks {
public:
    PppLinks(std::filesystem::path sys, std::filesystem::path run);
    ~PppLinks();
    PppLinks(const PppLinks&) = delete;
    PppLinks& operator=(const PppLinks&) = delete;

    // The PPP interfaces now, in the order they were made; `found` is reused.
    void list(std::vector<PppInterface>& found);
    // Whether the interface `name` with index `index`, as the last list() found it, is up;
    // nothing when it is gone.
    std::optional<bool> up(const std::string& name, int index);

    const std::filesystem::path& sys() const { return sys_; }

private:
    struct Known {
        std::string name;
        bool ppp = false;
        int index = 0;
        long pppdPid = 0;
        int type = -1;   // descriptors of its attributes
        int flags = -1;
        int operstate = -1;
        bool seen = false;
        unsigned long long entry = 0; // the inode number of its folder entry
    };
    bool open(Known& k);
    static void close(Known& k);
    bool isUp(const Known& k) const;

    std::filesystem::path sys_;
    std::filesystem::path run_;
    void* folder_ = nullptr;  // the DIR of <sys>/class/net, rewound at every look
    std::vector<Known> known_;
};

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
