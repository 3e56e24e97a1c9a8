#include "platform/linux/ppp_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>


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

int openAttribute(const fs::path& file) { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC); }

template <typename Number>
std::optional<Number> readNumberAt(int fd, int base) {
    char buffer[64];
    if (fd < 0 || !readLineAt(fd, buffer)) return std::nullopt;
    return parseLine<Number>(buffer, base);
}

} // namespace

PppLinks::PppLinks(fs::path sys, fs::path run) : sys_(std::move(sys)), run_(std::move(run)) {}

PppLinks::~PppLinks() {
    for (Known& k : known_) close(k);
    if (folder_) ::closedir(static_cast<DIR*>(folder_));
}

void PppLinks::close(Known& k) {
    for (int* fd : {&k.type, &k.flags, &k.operstate})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// Opens the attributes of an interface seen for the first time; false when it went meanwhile.
bool PppLinks::open(Known& k) {
    const fs::path dir = sys_ / "class" / "net" / k.name;
    k.type = openAttribute(dir / "type");
    const std::optional<long> type = readNumberAt<long>(k.type, 10);
    if (!type) return false;
    k.ppp = *type == kPppLinkType;
    if (!k.ppp) {
        close(k); // only its folder entry is looked at again
        return true;
    }
    const std::optional<int> index = readNumber<int>(dir / "ifindex", 10);
    k.flags = openAttribute(dir / "flags");
    k.operstate = openAttribute(dir / "operstate");
    if (!index || k.flags < 0) return false;
    k.index = *index;
    return true;
}

// Administratively up and not reported down by the link.
bool PppLinks::isUp(const Known& k) const {
    const std::optional<unsigned long> flags = readNumberAt<unsigned long>(k.flags, 16);
    if (!flags || !(*flags & kInterfaceUp)) return false;
    char operstate[64];
    if (k.operstate < 0 || !readLineAt(k.operstate, operstate)) return true;
    const std::string state(operstate);
    return state.rfind("down", 0) != 0 && state.rfind("lowerlayerdown", 0) != 0;
}

void PppLinks::list(std::vector<PppInterface>& found) {
    found.clear();
    if (!folder_) folder_ = ::opendir((sys_ / "class" / "net").c_str());
    DIR* folder = static_cast<DIR*>(folder_);
    if (!folder) return;
    ::rewinddir(folder);
    for (Known& k : known_) k.seen = false;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.') continue;
        auto it = std::find_if(known_.begin(), known_.end(), [name](const Known& k) { return k.name == name; });
        // Sysfs never gives a new interface's entry an old one's inode number, even under the
        // old name, so an idle look reads nothing but the folder.
        if (it != known_.end() && it->entry != entry->d_ino) {
            close(*it);
            known_.erase(it);
            it = known_.end();
        }
        if (it == known_.end()) {
            Known k;
            k.name = name;
            k.entry = entry->d_ino;
            if (!open(k)) {
                close(k);
                continue;
            }
            known_.push_back(std::move(k));
            it = known_.end() - 1;
        }
        it->seen = true;
    }
    for (auto it = known_.begin(); it != known_.end();)
        if (it->seen) {
            ++it;
        } else {
            close(*it);
            it = known_.erase(it);
        }
    for (Known& k : known_) {
        if (!k.ppp) continue;
        // pppd writes its pid file just after it makes the interface.
        if (k.pppdPid <= 0) k.pppdPid = std::max(0L, readNumber<long>(run_ / (k.name + ".pid"), 10).value_or(0));
        found.push_back({k.name, k.index, isUp(k), k.pppdPid});
    }
    std::sort(found.begin(), found.end(), [](const PppInterface& a, const PppInterface& b) { return a.index < b.index; });
}

std::optional<bool> PppLinks::up(const std::string& name, int index) {
    for (const Known& k : known_)
        if (k.ppp && k.name == name && k.index == index) {
            if (!readNumberAt<long>(k.type, 10)) return std::nullopt;
            return isUp(k);
        }
    return std::nullopt;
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
