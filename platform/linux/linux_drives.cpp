#include "platform/linux/linux_drives.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "app/text.h"
#include "platform/linux/folder_entries.h"

namespace korvelin {
namespace fs = std::filesystem;

namespace {

constexpr char kFirstLetter = 'D';
constexpr int kLetters = 'Z' - kFirstLetter + 1;

// ISO 9660: 2048-byte sectors; the volume descriptors start at sector 16 and end with a
// terminator (type 255). The primary one (type 1), and Joliet's supplementary one (type 2),
// hold the volume identifier at bytes 40 to 71, padded with blanks.
constexpr std::size_t kSector = 2048;
constexpr std::size_t kFirstDescriptor = 16;
constexpr std::size_t kMaxDescriptors = 32;
constexpr std::size_t kLabelOffset = 40;
constexpr std::size_t kLabelLength = 32;

constexpr unsigned char kPrimary = 1;
constexpr unsigned char kSupplementary = 2;
constexpr unsigned char kTerminator = 255;
constexpr std::size_t kEscapeOffset = 88; // a supplementary descriptor's character set

// The label without the padding blanks (and NULs) at its end.
std::string trimLabel(const std::string& label) {
    const std::size_t last = label.find_last_not_of(std::string(" \0", 2));
    return last == std::string::npos ? std::string() : label.substr(0, last + 1);
}

// Joliet marks its supplementary descriptor with the UCS-2 escape sequence %/@, %/C or %/E.
bool isJoliet(const unsigned char* sector) {
    const unsigned char* escape = sector + kEscapeOffset;
    return escape[0] == '%' && escape[1] == '/' && (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E');
}

// The Joliet label: 16 UCS-2 characters, big-endian, as Windows-1251 text.
std::string jolietLabel(const unsigned char* sector) {
    std::string utf8;
    for (std::size_t i = 0; i + 1 < kLabelLength; i += 2) {
        const char32_t unit = static_cast<char32_t>(sector[kLabelOffset + i] << 8 | sector[kLabelOffset + i + 1]);
        appendUtf8(utf8, unit);
    }
    return trimLabel(ansi(utf8));
}

// An open file descriptor, closed on every way out.
class Fd {
public:
    explicit Fd(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// SCSI START STOP UNIT with LoEj set and Start clear: eject the medium.
bool scsiEject(int fd) {
    unsigned char cdb[6] = {0x1B, 0, 0, 0, 0x02, 0};
    unsigned char sense[32] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sizeof cdb;
    io.cmdp = cdb;
    io.dxfer_direction = SG_DXFER_NONE;
    io.sbp = sense;
    io.mx_sb_len = sizeof sense;
    io.timeout = 10000;
    return ::ioctl(fd, SG_IO, &io) == 0 && io.status == 0 && io.host_status == 0 && io.driver_status == 0;
}

int letterIndex(const std::string& drive) {
    if (drive.size() != 2 || drive[1] != ':') return -1;
    const int index = drive[0] - kFirstLetter;
    return index >= 0 && index < kLetters ? index : -1;
}

// N of "srN", or -1.
int srNumber(const std::string& name) {
    if (name.size() < 3 || name.rfind("sr", 0) != 0) return -1;
    int n = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > kLetters) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

} // namespace

std::optional<fs::path> LinuxDrives::deviceOf(const std::string& drive) {
    const int index = letterIndex(drive);
    if (index < 0) return std::nullopt;
    if (!paths_.devices.empty()) {
        if (static_cast<std::size_t>(index) >= paths_.devices.size()) return std::nullopt;
        return paths_.devices[static_cast<std::size_t>(index)];
    }
    const std::string name = "sr" + std::to_string(index);
    std::error_code ec;
    if (!fs::exists(paths_.sysBlock / name, ec)) return std::nullopt;
    return paths_.dev / name;
}

std::uint32_t LinuxDrives::presentDrives() {
    std::uint32_t mask = 0;
    const auto mark = [&mask](int index) {
        if (index >= 0 && index < kLetters) mask |= 1u << (kFirstLetter - 'A' + index);
    };
    if (!paths_.devices.empty()) {
        for (std::size_t i = 0; i < paths_.devices.size(); ++i) mark(static_cast<int>(i));
        return mask;
    }
    for (const fs::directory_entry& entry : FolderEntries(paths_.sysBlock))
        mark(srNumber(entry.path().filename().string()));
    return mask;
}

Drives::DriveType LinuxDrives::driveType(const std::string& drive) {
    return deviceOf(drive) ? DriveType::CdRom : DriveType::NoRootDir;
}

std::optional<std::string> LinuxDrives::volumeLabel(const std::string& drive) {
    const std::optional<fs::path> device = deviceOf(drive);
    if (!device) return std::nullopt;
    return readIsoLabel(*device);
}

bool LinuxDrives::openDoor(const std::string& drive) {
    const std::optional<fs::path> device = deviceOf(drive);
    if (!device) return false;
    if (desktopEject_)
        if (const std::optional<bool> ejected = desktopEject_(*device)) return *ejected;
    const Fd fd(*device);
    if (!fd) return false;
    ::ioctl(fd.get(), CDROM_LOCKDOOR, 0); // a door locked by the desktop would refuse
    if (::ioctl(fd.get(), CDROMEJECT, 0) == 0) return true;
    return scsiEject(fd.get());
}

std::optional<std::string> LinuxDrives::readIsoLabel(const fs::path& device) {
    const Fd fd(device);
    if (!fd) return std::nullopt;
    std::optional<std::string> primary;
    unsigned char sector[kSector];
    for (std::size_t i = kFirstDescriptor; i < kFirstDescriptor + kMaxDescriptors; ++i) {
        const ssize_t got = ::pread(fd.get(), sector, kSector, static_cast<off_t>(i * kSector));
        if (got != static_cast<ssize_t>(kSector) || std::memcmp(sector + 1, "CD001", 5) != 0) break;
        if (sector[0] == kTerminator) break;
        // A disc with Joliet names shows its Joliet label, as the system's volume query gives it.
        if (sector[0] == kSupplementary && isJoliet(sector)) return jolietLabel(sector);
        if (sector[0] == kPrimary && !primary)
            primary = trimLabel(std::string(reinterpret_cast<const char*>(sector + kLabelOffset), kLabelLength));
    }
    return primary;
}

} // namespace korvelin
