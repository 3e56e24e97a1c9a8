#include "platform/linux/ppp_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/folder_entries.h"

namespace korvelin {
namespace fs = std::filesystem;
namespace {

// ARPHRD_PPP: the link type of a PPP interface.
constexpr long kPppLinkType = 512;
constexpr unsigned long kInterfaceUp = 0x1; // IFF_UP

// The first line of a file read from its start through `fd`.
bool readLineAt(int fd, char (&buffer)[64]) {
    ssize_t n;
    do n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffer[n] = '\0';
    return true;
}

// The first line of a small file, read with one call: sysfs attributes and pid files.
bool readLine(const fs::path& file, char (&buffer)[64]) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = readLineAt(fd, buffer);
    ::close(fd);
    return read;
}

template <typename Number>
std::optional<Number> parseLine(const char* buffer, int base) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(buffer, &end, base);
    if (end == buffer || errno != 0 || (*end != '\0' && *end != '\n')) return std::nullopt;
    return static_cast<Number>(value);
}

template <typename Number>
std::optional<Number> readNumber(const fs::path& file, int base) {
    char buffer[64];
    if (!readLine(file, buffer)) return std::nullopt;
    return parseLine<Number>(buffer, base);
}

// Administratively up and not reported down by the link.
bool isUp(const fs::path& dir) {
    const std::optional<unsigned long> flags = readNumber<unsigned long>(dir / "flags", 16);
    if (!flags || !(*flags & kInterfaceUp)) return false;
    char operstate[64];
    if (!readLine(dir / "operstate", operstate)) return true;
    const std::string state(operstate);
    return state.rfind("down", 0) != 0 && state.rfind("lowerlayerdown", 0) != 0;
}

} // namespace

void listPppInterfaces(const fs::path& sys, const fs::path& run, std::vector<PppInterface>& found) {
    found.clear();
    const fs::path net = sys / "class" / "net";
    for (const fs::directory_entry& entry : FolderEntries(net)) {
        const fs::path dir = entry.path();
        if (readNumber<long>(dir / "type", 10) != kPppLinkType) continue;
        const std::optional<int> index = readNumber<int>(dir / "ifindex", 10);
        if (!index) continue;
        PppInterface i;
        i.name = dir.filename().string();
        i.index = *index;
        i.up = isUp(dir);
        i.pppdPid = readNumber<long>(run / (i.name + ".pid"), 10).value_or(0);
        if (i.pppdPid < 0) i.pppdPid = 0;
        found.push_back(std::move(i));
    }
    std::sort(found.begin(), found.end(), [](const PppInterface& a, const PppInterface& b) { return a.index < b.index; });
}

std::optional<bool> interfaceUp(const fs::path& sys, const std::string& name, int index) {
    const fs::path dir = sys / "class" / "net" / name;
    if (readNumber<int>(dir / "ifindex", 10) != index) return std::nullopt;
    return isUp(dir);
}

bool InterfaceCounters::open(const fs::path& sys, const std::string& name, int index) {
    close();
    const fs::path statistics = sys / "class" / "net" / name / "statistics";
    sent_ = ::open((statistics / "tx_bytes").c_str(), O_RDONLY | O_CLOEXEC);
    received_ = ::open((statistics / "rx_bytes").c_str(), O_RDONLY | O_CLOEXEC);
    // Checked after opening: an interface replaced before is refused here, one replaced
    // after fails its reads.
    if (sent_ < 0 || received_ < 0 || readNumber<int>(sys / "class" / "net" / name / "ifindex", 10) != index) {
        close();
        return false;
    }
    return true;
}

void InterfaceCounters::close() {
    if (sent_ >= 0) ::close(sent_);
    if (received_ >= 0) ::close(received_);
    sent_ = received_ = -1;
}

bool InterfaceCounters::read(std::uint64_t& sent, std::uint64_t& received) const {
    char buffer[64];
    if (sent_ < 0 || !readLineAt(sent_, buffer)) return false;
    const std::optional<std::uint64_t> tx = parseLine<std::uint64_t>(buffer, 10);
    if (!tx || !readLineAt(received_, buffer)) return false;
    const std::optional<std::uint64_t> rx = parseLine<std::uint64_t>(buffer, 10);
    if (!rx) return false;
    sent = *tx;
    received = *rx;
    return true;
}

} // namespace korvelin
