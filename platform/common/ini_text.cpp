/*
 * Splits the text into lines once, at construction, and every later call parses those lines again:
 * sectionHeader finds a "[section]" line by name compared as sameRegistryName does, and values and
 * set scan from that header down to the next header. set only rewrites one line or inserts one, so
 * every other line (comments, blank lines, a trailing '\r') stays as it was, and text() joins the
 * lines back with "\n".
 */
#include "platform/common/ini_text.h"

#include "platform/common/memory_registry.h"

namespace korvelin {
namespace {

// Tab counts as a control character here, so a tab anywhere in a name or a value is refused.
bool hasControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// False for an empty name. Only spaces are checked, since a tab is already refused by hasControl.
bool trimmedAlready(std::string_view text) {
    return !text.empty() && text.front() != ' ' && text.back() != ' ';
}

// A '\r' is stripped only at the end, so a line of a CRLF file parses as its content.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The name of a "[section]" line; false for any other line.
bool headerName(std::string_view line, std::string_view& name) {
    line = trim(line);
    // "[a] x" gives "a", since anything after the first ']' is ignored. "[ a ]" gives " a ", which
    // no trimmed section name matches.
    if (line.size() < 2 || line.front() != '[') return false;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = line.substr(1, close - 1);
    return true;
}

// The key and value of a "key=value" line; false for comments and other lines.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return false;
    // The first '=' splits, so "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty key.
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return false;
    key = trim(trimmed.substr(0, equals));
    value = trim(trimmed.substr(equals + 1));
    return true;
}

} // namespace

// "a\nb\n" gives {"a", "b"}: the loop ends once the text is used up, so no empty last line is
// made. A text without a final newline gains one from text().
IniText::IniText(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines_.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

bool IniText::isSectionName(std::string_view name) {
    return trimmedAlready(name) && !hasControl(name) && name.find(']') == std::string_view::npos;
}

bool IniText::isKeyName(std::string_view name) {
    return trimmedAlready(name) && !hasControl(name) && name.find('=') == std::string_view::npos &&
           name.front() != '[' && name.front() != ';' && name.front() != '#';
}

// An empty value passes; otherwise it must not begin or end with whitespace.
bool IniText::isValue(std::string_view value) {
    return !hasControl(value) && trim(value).size() == value.size();
}

// With duplicate headers, the first one wins.
std::size_t IniText::sectionHeader(std::string_view section) const {
    std::string_view name;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (headerName(lines_[i], name) && sameRegistryName(name, section)) return i;
    return std::string::npos;
}

std::vector<std::pair<std::string, std::string>> IniText::values(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> found;
    const std::size_t header = sectionHeader(section);
    if (header == std::string::npos) return found;
    std::string_view name, key, value;
    // Lines that are neither a key nor a header are skipped. Duplicate keys are all returned.
    for (std::size_t i = header + 1; i < lines_.size() && !headerName(lines_[i], name); ++i)
        if (keyValue(lines_[i], key, value)) found.emplace_back(key, value);
    return found;
}

void IniText::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value);
    std::size_t header = sectionHeader(section);
    if (header == std::string::npos) {
        // Adds a blank separator line unless the text is empty or already ends in a blank line.
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::move(line));
        return;
    }
    std::string_view name, k, v;
    // Starts at the header, so a section without keys gets the new key right below its header.
    // Otherwise the key goes after the section's last key, ahead of any trailing comments or blank
    // lines.
    std::size_t lastValue = header;
    for (std::size_t i = header + 1; i < lines_.size() && !headerName(lines_[i], name); ++i) {
        if (!keyValue(lines_[i], k, v)) continue;
        // Replaces the whole line of the first matching key, so spacing around '=' on that line is
        // not kept.
        if (sameRegistryName(k, key)) {
            lines_[i] = std::move(line);
            return;
        }
        lastValue = i;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastValue + 1), std::move(line));
}

std::string IniText::text() const {
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

} // namespace korvelin
