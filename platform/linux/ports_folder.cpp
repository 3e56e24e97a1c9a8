#include "platform/linux/ports_folder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/linux/files.h"
#include "platform/linux/folder_entries.h"

namespace fs = std::filesystem;

namespace korvelin {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The link of that name in the folder, the exact name first, then regardless of case.
fs::path findLink(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::is_symlink(folder / name, ec)) return folder / name;
    for (const fs::directory_entry& entry : FolderEntries(folder))
        if (sameName(entry.path().filename().string(), name) && entry.is_symlink(ec)) return entry.path();
    return {};
}

} // namespace

std::string defaultPortsFolder() { return xdgConfigHome() + "/korvelin/ports"; }

bool isPortName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

std::string resolvePort(const std::string& folder, const std::string& name) {
    if (!isPortName(name)) return {};
    const fs::path link = findLink(folder, name);
    if (link.empty()) return {};
    std::error_code ec;
    const fs::path device = fs::canonical(link, ec);
    return ec ? std::string() : device.string();
}

bool linkPort(const std::string& folder, const std::string& name, const std::string& target,
              std::string* error) {
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (!isPortName(name)) return fail("not a port name: " + name);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot create " + folder + ": " + ec.message());
    const fs::path link = fs::path(folder) / name;
    if (fs::exists(fs::symlink_status(link, ec)) && !fs::is_symlink(link, ec))
        return fail(link.string() + " exists and is not a symlink; it is left alone");
    // A fresh link renamed over the old one: the name never points nowhere in between.
    const fs::path fresh = fs::path(folder) / ("." + name + ".new" + std::to_string(getpid()));
    fs::remove(fresh, ec);
    fs::create_symlink(target, fresh, ec);
    if (ec) return fail("cannot link " + link.string() + ": " + ec.message());
    fs::rename(fresh, link, ec);
    if (ec) {
        const std::string reason = "cannot link " + link.string() + ": " + ec.message();
        fs::remove(fresh, ec);
        return fail(reason);
    }
    return true;
}

void unlinkPort(const std::string& folder, const std::string& name, const std::string& target) {
    const fs::path link = fs::path(folder) / name;
    std::error_code ec;
    if (fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == fs::path(target)) fs::remove(link, ec);
}



namespace {

// COM1 and COM2 are left to the machine's own serial ports, as Windows numbers them.
constexpr int kFirstFreeCom = 3;
constexpr int kLastCom = 256;

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

// The COM name among the folder's entries that `matches`; of several, the lowest number, so
// the choice does not depend on the order the folder lists its entries in.
template <class Matches>
std::optional<std::string> lowestName(const fs::path& folder, Matches matches) {
    std::optional<std::string> found;
    for (const fs::directory_entry& entry : FolderEntries(folder)) {
        const std::string name = entry.path().filename().string();
        // A link whose name the port field could never take is no COM name of ours.
        if (name.rfind("COM", 0) != 0 || !isPortName(name) || !matches(entry.path())) continue;
        if (!found || name.size() < found->size() || (name.size() == found->size() && name < *found)) found = name;
    }
    return found;
}

} // namespace

fs::path PortsFolder::defaultPath() { return defaultPortsFolder(); }

std::optional<std::string> PortsFolder::nameOf(const fs::path& device) const {
    return lowestName(folder_, [&device](const fs::path& link) { return sameFile(link, device); });
}

std::optional<std::string> PortsFolder::assign(const fs::path& device, const fs::path& linkTarget) {
    if (std::optional<std::string> name = nameOf(device)) return name;
    std::error_code ec;
    // A tty seen before udev has made its device node: the link made for it at an earlier look
    // is its name, or every look would make another.
    if (std::optional<std::string> name = lowestName(folder_, [&linkTarget](const fs::path& link) {
            std::error_code error;
            return fs::read_symlink(link, error) == linkTarget && !error;
        }))
        return name;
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
