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

// The first line of a small file, read with one call: sysfs attributes and pid files.
bool readLine(const fs::path& file, char (&buffer)[64]) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    do n = ::read(fd, buffer, sizeof buffer - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return false;
    buffer[n] = '\0';
    return true;
}

template <typename Number>
std::optional<Number> readNumber(const fs::path& file, int base) {
    char buffer[64];
    if (!readLine(file, buffer)) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(buffer, &end, base);
    if (end == buffer || errno != 0 || (*end != '\0' && *end != '\n')) return std::nullopt;
    return static_cast<Number>(value);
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
        const std::optional<unsigned long> flags = readNumber<unsigned long>(dir / "flags", 16);
        char operstate[64];
        const bool reportedDown = readLine(dir / "operstate", operstate) &&
                                  (std::string(operstate).rfind("down", 0) == 0 ||
                                   std::string(operstate).rfind("lowerlayerdown", 0) == 0);
        i.up = flags && (*flags & kInterfaceUp) && !reportedDown;
        i.pppdPid = readNumber<long>(run / (i.name + ".pid"), 10).value_or(0);
        if (i.pppdPid < 0) i.pppdPid = 0;
        found.push_back(std::move(i));
    }
    std::sort(found.begin(), found.end(), [](const PppInterface& a, const PppInterface& b) { return a.index < b.index; });
}

std::optional<int> interfaceIndex(const fs::path& sys, const std::string& name) {
    return readNumber<int>(sys / "class" / "net" / name / "ifindex", 10);
}

std::optional<std::uint64_t> interfaceCounter(const fs::path& sys, const std::string& name, const char* counter) {
    return readNumber<std::uint64_t>(sys / "class" / "net" / name / "statistics" / counter, 10);
}

} // namespace korvelin
