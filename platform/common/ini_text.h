#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvelin {

// The text of an INI file ("[section]" lines, "key=value" lines), edited in place: lines that
// are not touched (comments, other sections, keys of no interest) stay exactly as they were.
// Section and key names compare without regard to ASCII case, as Windows' INI files do.
class IniText {
public:
    explicit IniText(std::string_view text = {});

    // Whether a section, key or value can be written without changing the file's structure:
    // no line break or other control character, no "]" in a section, no "=" in a key, and no
    // key or section that is empty or begins or ends with a space (read back, it would differ).
    static bool isSectionName(std::string_view name);
    static bool isKeyName(std::string_view name);
    static bool isValue(std::string_view value);

    // The section's "key=value" pairs in file order; empty when there is no such section.
    std::vector<std::pair<std::string, std::string>> values(std::string_view section) const;
    // Sets the key, adding it at the end of the section (and the section at the end of the
    // text) when missing. The caller checks the names and the value first.
    void set(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;

private:
    // The index of the section's "[section]" line; npos when the text has no such section.
    std::size_t sectionHeader(std::string_view section) const;

    std::vector<std::string> lines_;
};

} // namespace korvelin
