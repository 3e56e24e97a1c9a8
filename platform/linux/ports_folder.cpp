#include "platform/linux/ports_folder.h"

#include <cstdlib>
#include <system_error>

namespace korvelin {
namespace fs = std::filesystem;

namespace {

// COM1 and COM2 are left to the machine's own serial ports, as Windows numbers them.
constexpr int kFirstFreeCom = 3;
constexpr int kLastCom = 256;

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

} // namespace

fs::path PortsFolder::defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return fs::path(config) / "korvelin" / "ports";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".config" / "korvelin" / "ports";
}

std::optional<std::string> PortsFolder::nameOf(const fs::path& device) const {
    std::error_code ec;
    std::optional<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("COM", 0) != 0 || !sameFile(entry.path(), device)) continue;
        // Several names for one device: the lowest number, so the choice does not depend on
        // the order the folder lists its entries in.
        if (!found || name.size() < found->size() || (name.size() == found->size() && name < *found)) found = name;
    }
    return found;
}

std::optional<std::string> PortsFolder::assign(const fs::path& device, const fs::path& linkTarget) {
    if (std::optional<std::string> name = nameOf(device)) return name;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return std::nullopt;
    for (int n = kFirstFreeCom; n <= kLastCom; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const fs::path link = folder_ / name;
        // A dangling link still holds its name: it belongs to a stick that is unplugged now.
        if (fs::symlink_status(link, ec).type() != fs::file_type::not_found) continue;
        fs::create_symlink(linkTarget, link, ec);
        if (!ec) return name;
        if (ec != std::errc::file_exists) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace korvelin
