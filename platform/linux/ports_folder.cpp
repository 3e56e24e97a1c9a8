#include "platform/linux/ports_folder.h"

#include <sys/stat.h>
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

// A link whose name the port field could never take is no COM name of ours.
bool isComName(const std::string& name) { return name.rfind("COM", 0) == 0 && isPortName(name); }

} // namespace

std::optional<FileId> fileIdOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

fs::path PortsFolder::defaultPath() { return defaultPortsFolder(); }

PortsFolder::PortsFolder(fs::path folder) : folder_(std::move(folder)) {
    for (const fs::directory_entry& entry : FolderEntries(folder_)) {
        std::string name = entry.path().filename().string();
        if (isComName(name)) links_.push_back({name, fileIdOf(entry.path()), std::nullopt});
        taken_.insert(std::move(name));
    }
}

// Of several names that match, the lowest number, so that the choice does not depend on the
// order the folder lists its entries in.
std::optional<std::string> PortsFolder::lowestName(const std::function<bool(const Link&)>& matches) const {
    const std::string* found = nullptr;
    for (const Link& link : links_) {
        if (!matches(link)) continue;
        const std::string& name = link.name;
        if (!found || name.size() < found->size() || (name.size() == found->size() && name < *found)) found = &name;
    }
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

std::optional<std::string> PortsFolder::nameOf(const FileId& device) const {
    return lowestName([&device](const Link& link) { return link.file == device; });
}

std::optional<std::string> PortsFolder::assign(const std::optional<FileId>& device, const fs::path& linkTarget) {
    if (device)
        if (std::optional<std::string> name = nameOf(*device)) return name;
    // A tty seen before udev has made its device node: the link made for it at an earlier look
    // is its name, or every look would make another.
    if (std::optional<std::string> name = lowestName([this, &linkTarget](const Link& link) {
            if (!link.target) {
                std::error_code error;
                const fs::path text = fs::read_symlink(folder_ / link.name, error);
                link.target = error ? fs::path() : text;
            }
            return !link.target->empty() && *link.target == linkTarget;
        }))
        return name;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return std::nullopt;
    for (int n = kFirstFreeCom; n <= kLastCom; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (taken_.count(name)) continue;
        fs::create_symlink(linkTarget, folder_ / name, ec);
        if (ec == std::errc::file_exists) {
            taken_.insert(name); // made by another program since this look
            continue;
        }
        if (ec) return std::nullopt;
        taken_.insert(name);
        links_.push_back({name, device, linkTarget});
        return name;
    }
    return std::nullopt;
}

} // namespace korvelin
