/*
 * Writes, removes and reads XDG autostart desktop entries in one folder. add gets the entry's file
 * path from entryPath and its Exec value from execArgument, fails if either is refused, then
 * writes the file atomically. exists reads the file back and checks two keys with entryValue, and
 * remove unlinks the file and syncs the folder. executablePath reads /proc/self/exe and passes the
 * link text to executableFromLink, which handles a replaced binary.
 */
#include "platform/linux/xdg_autostart.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/files.h"

namespace korvelin {
namespace {

bool isValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the count of continuation bytes: 80–C1 (stray continuations and
        // two-byte overlong leads) and F5 upwards give -1 and fail.
        int extra = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : -1;
        if (extra < 0) return false;
        for (; extra > 0; --extra)
            if (++i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The value of `key` in the [Desktop Entry] group; nothing when absent. Blanks around the
// "=" are allowed in desktop entries, and a file edited elsewhere may end its lines in CRLF.
std::optional<std::string> entryValue(const std::string& text, const std::string& key) {
    bool inEntry = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        // A group header switches inEntry on or off, so keys of any later group are not read; the
        // first matching line in [Desktop Entry] wins.
        if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
        const std::size_t equals = line.find('=');
        if (inEntry && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key)
            return std::string(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

} // namespace

XdgAutostart::XdgAutostart(std::string folder) : folder_(std::move(folder)) {}

std::string XdgAutostart::defaultFolder() { return xdgConfigHome() + "/autostart"; }

std::optional<std::string> XdgAutostart::entryPath(const std::string& name) const {
    // A leading dot keeps out ".", ".." and hidden files. Only a-z, 0-9, '-', '_' and '.' pass,
    // with upper case folded, so "App" gives "<folder>/app.desktop" and any slash or space gives
    // nothing.
    if (name.empty() || name[0] == '.') return std::nullopt;
    std::string file;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (!plain) return std::nullopt;
        file += c;
    }
    return folder_ + "/" + file + ".desktop";
}

// Inside double quotes the Exec rules escape ", `, $ and \ with a backslash; "%" is
// doubled so that it is not a field code; then the desktop file's own string rules double
// every backslash once more.
std::optional<std::string> XdgAutostart::execArgument(const std::string& path) {
    if (path.empty() || path[0] != '/' || !isValidUtf8(path)) return std::nullopt;
    std::string quoted = "\"";
    for (char c : path) {
        // A control character refuses the whole path, since a newline would end the Exec line.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    std::string escaped;
    // Example: /opt/a$b becomes "/opt/a\$b" under the Exec rules and "/opt/a\\$b" in the file.
    for (char c : quoted) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

bool XdgAutostart::add(const std::string& name, const std::string& executablePath) {
    const auto path = entryPath(name);
    const auto exec = execArgument(executablePath);
    if (!path || !exec) return false;
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=" + name + "\n"
                             "Exec=" + *exec + "\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    return writeFileAtomically(*path, text, 0644);
}

void XdgAutostart::remove(const std::string& name) {
    const auto path = entryPath(name);
    if (path && ::unlink(path->c_str()) == 0) syncFolder(folder_);
}

bool XdgAutostart::exists(const std::string& name) const {
    const auto path = entryPath(name);
    std::string text;
    // A missing or unreadable file counts as absent. An absent key compares unequal to its string,
    // so an entry without Hidden or X-GNOME-Autostart-enabled counts as on.
    if (!path || readWholeFile(*path, text) != FileRead::Ok) return false;
    return entryValue(text, "Hidden") != "true" && entryValue(text, "X-GNOME-Autostart-enabled") != "false";
}

std::string XdgAutostart::executablePath() const {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A path that fills the buffer may have been cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    return executableFromLink(std::string(buffer, static_cast<std::size_t>(n)));
}

std::string XdgAutostart::executableFromLink(std::string link) {
    constexpr std::string_view kDeleted = " (deleted)";
    // The stripped path is taken only when a file exists there; otherwise the link text is
    // returned whole, suffix included.
    if (link.ends_with(kDeleted)) {
        const std::string replaced = link.substr(0, link.size() - kDeleted.size());
        struct stat st {};
        if (::stat(replaced.c_str(), &st) == 0) return replaced;
    }
    return link;
}

} // namespace korvelin
