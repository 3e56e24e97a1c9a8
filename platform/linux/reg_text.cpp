#include "platform/linux/reg_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "app/text.h"

namespace korvelin {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";

bool hasControlCharacter(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// --- Windows-1251 bytes and UTF-16 code units, one for one ---

// The one byte the code page leaves unused (0x98) travels as U+0098, and a UTF-16 unit the
// code page lacks below U+0100 as that byte, so that every byte comes back as it went.
char16_t unitOfByte(unsigned char byte) {
    const char32_t cp = unicodeOf(static_cast<char>(byte));
    return cp == 0xFFFD ? byte : static_cast<char16_t>(cp);
}

char byteOfUnit(char16_t unit) {
    const char byte = ansiByteOf(unit);
    if (byte == '?' && unit != u'?' && unit < 0x100) return static_cast<char>(unit);
    return byte;
}

std::string toUtf16Bytes(std::string_view ansiText) {
    std::string bytes;
    for (unsigned char c : ansiText) {
        const char16_t unit = unitOfByte(c);
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::optional<std::string> fromUtf16Bytes(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        text += byteOfUnit(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// --- writing ---

std::string quoted(std::string_view ansiText) {
    std::string out = "\"";
    for (char c : toUtf8(ansiText)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hexList(std::string_view bytes) {
    std::string out;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        if (!out.empty()) out += ',';
        out += digits;
    }
    return out;
}

// A name goes on its line as the reader took it: any byte but a line break, provided it
// comes back from UTF-8 unchanged (0x98, the byte the code page leaves unused, would come
// back as '?', a different name).
bool writableName(const std::string& name) {
    return name.find('\n') == std::string::npos && ansi(toUtf8(name)) == name;
}

// A REG_SZ fits a quoted line when it is one NUL-terminated line of text that survives the
// trip through UTF-8.
bool fitsQuotedLine(const std::string& data) {
    if (data.empty() || data.back() != '\0') return false;
    const std::string_view text(data.data(), data.size() - 1);
    return text.find('\0') == std::string_view::npos && !hasControlCharacter(text) && ansi(toUtf8(text)) == text;
}

std::string formatData(const RegistryValue& v) {
    char head[24];
    switch (v.type) {
    case RegistryType::Sz:
        return fitsQuotedLine(v.data) ? quoted(std::string_view(v.data.data(), v.data.size() - 1))
                                      : "hex(1):" + hexList(toUtf16Bytes(v.data));
    case RegistryType::ExpandSz:
        return "hex(2):" + hexList(toUtf16Bytes(v.data));
    case RegistryType::Binary:
        return "hex:" + hexList(v.data);
    case RegistryType::Dword:
        if (v.data.size() == 4) {
            std::uint32_t n = 0;
            for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(v.data[i]);
            std::snprintf(head, sizeof head, "dword:%08x", n);
            return head;
        }
        break;
    default:
        break;
    }
    std::snprintf(head, sizeof head, "hex(%x):", static_cast<unsigned>(v.type));
    return head + hexList(v.data);
}

// A key gets a section when it holds values, or when it is an empty key at the end of its
// branch; any other key is there by its subkeys' sections (a reader makes the keys of a
// section's path), so the text grows with the tree and not with its depth times its paths.
// A root itself gets a section only when it holds values of its own.
// `path` is the key's own; each subkey's is made on its end and taken off again.
bool formatKey(const RegistryNode& node, std::string& path, bool isRoot, std::string& out) {
    if (!node.values.empty() || (!isRoot && node.subkeys.empty())) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const auto& [name, value] : node.values) {
            if (!writableName(name)) return false;
            out += (name.empty() ? std::string("@") : quoted(name)) + "=" + formatData(value) + "\n";
        }
    }
    for (const auto& [name, child] : node.subkeys) {
        // The reader takes a key's path up to the last ']' of its line, so ']' may be inside.
        if (name.empty() || !writableName(name)) return false;
        const std::size_t keyEnd = path.size();
        path += '\\';
        path += toUtf8(name);
        if (!formatKey(child, path, false, out)) return false;
        path.resize(keyEnd);
    }
    return true;
}

// --- reading ---

class Line {
public:
    explicit Line(std::string_view s) : s_(s) {}
    bool eat(std::string_view prefix) {
        if (s_.substr(0, prefix.size()) != prefix) return false;
        s_.remove_prefix(prefix.size());
        return true;
    }
    bool atEnd() const { return s_.find_first_not_of(" \t") == std::string_view::npos; }
    // A quoted string with \\ and \" escapes, UTF-8; the opening quote is already eaten.
    std::optional<std::string> quotedText() {
        std::string text;
        for (std::size_t i = 0; i < s_.size(); ++i) {
            if (s_[i] == '"') {
                s_.remove_prefix(i + 1);
                return text;
            }
            if (s_[i] == '\\') {
                if (++i == s_.size() || (s_[i] != '\\' && s_[i] != '"')) return std::nullopt;
            }
            text += s_[i];
        }
        return std::nullopt;
    }
    std::optional<std::uint32_t> hexNumber(std::size_t maxDigits) {
        std::uint32_t n = 0;
        std::size_t digits = 0;
        while (digits < s_.size() && digits < maxDigits + 1 && std::isxdigit(static_cast<unsigned char>(s_[digits]))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[digits])));
            n = n << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
        }
        if (digits == 0 || digits > maxDigits) return std::nullopt;
        s_.remove_prefix(digits);
        return n;
    }
    std::optional<std::string> hexBytes() {
        std::string bytes;
        while (!atEnd()) {
            s_.remove_prefix(s_.find_first_not_of(" \t"));
            const auto b = hexNumber(2);
            if (!b) return std::nullopt;
            bytes += static_cast<char>(*b);
            s_.remove_prefix(std::min(s_.find_first_not_of(" \t"), s_.size()));
            if (!eat(",") && !atEnd()) return std::nullopt;
        }
        return bytes;
    }

private:
    std::string_view s_;
};

std::optional<RegistryValue> parseData(Line& line) {
    if (line.eat("\"")) {
        auto text = line.quotedText();
        if (!text || !line.atEnd()) return std::nullopt;
        return RegistryValue{RegistryType::Sz, ansi(*text) + '\0'};
    }
    if (line.eat("dword:")) {
        const auto n = line.hexNumber(8);
        if (!n || !line.atEnd()) return std::nullopt;
        return RegistryValue{RegistryType::Dword, std::string{char(*n & 0xFF), char(*n >> 8 & 0xFF),
                                                              char(*n >> 16 & 0xFF), char(*n >> 24)}};
    }
    RegistryType type = RegistryType::Binary;
    if (line.eat("hex(")) {
        const auto n = line.hexNumber(8);
        if (!n || !line.eat("):")) return std::nullopt;
        type = static_cast<RegistryType>(*n);
    } else if (!line.eat("hex:")) {
        return std::nullopt;
    }
    auto bytes = line.hexBytes();
    if (!bytes) return std::nullopt;
    if (type == RegistryType::Sz || type == RegistryType::ExpandSz) bytes = fromUtf16Bytes(*bytes);
    if (!bytes) return std::nullopt;
    return RegistryValue{type, *bytes};
}

RegistryNode* parseKey(std::string_view path, RegistryTrees& trees) {
    const auto slash = std::min(path.find('\\'), path.size());
    const std::string_view rootName = path.substr(0, slash);
    RegistryNode* node = nullptr;
    if (sameRegistryName(rootName, kCurrentUser)) node = &trees.currentUser;
    if (sameRegistryName(rootName, kLocalMachine)) node = &trees.localMachine;
    const KeyPath parts = splitKeyPath(path.substr(slash));
    if (!node || parts.size() > kMaxKeyDepth) return nullptr;
    for (const auto& part : parts) node = &node->subkeys[ansi(part)];
    return node;
}

// The file's lines, with hex lists continued over several lines ("…,\") joined into one.
std::vector<std::string> logicalLines(std::string_view text) {
    std::vector<std::string> lines;
    bool continued = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (continued) line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        // Only a hex list goes on over the line's end; nothing else may end in a backslash.
        const bool continues =
            !line.empty() && line.back() == '\\' && (continued || line.find("=hex") != std::string_view::npos);
        if (continued) {
            lines.back() += line.substr(0, line.size() - (continues ? 1 : 0));
        } else {
            lines.emplace_back(line.substr(0, line.size() - (continues ? 1 : 0)));
        }
        continued = continues;
    }
    return lines;
}

} // namespace

std::optional<std::string> formatRegText(const RegistryTrees& trees) {
    std::string out(kHeader);
    out += '\n';
    for (auto [root, name] : {std::pair{&trees.currentUser, kCurrentUser}, std::pair{&trees.localMachine, kLocalMachine}}) {
        std::string path(name);
        if (!formatKey(*root, path, true, out)) return std::nullopt;
    }
    return out;
}

std::optional<RegistryTrees> parseRegText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    RegistryTrees trees;
    RegistryNode* key = nullptr;
    bool headerSeen = false;
    for (const std::string& raw : logicalLines(text)) {
        Line line(raw);
        if (line.atEnd() || line.eat(";")) continue;
        if (!headerSeen) {
            if (!line.eat(kHeader) || !line.atEnd()) return std::nullopt;
            headerSeen = true;
            continue;
        }
        if (line.eat("[")) {
            const auto close = raw.rfind(']');
            if (close == std::string::npos || close == 1 || raw[1] == '-' || !Line(raw.substr(close + 1)).atEnd())
                return std::nullopt;
            key = parseKey(std::string_view(raw).substr(1, close - 1), trees);
            if (!key) return std::nullopt;
            continue;
        }
        std::string name;
        if (line.eat("\"")) {
            const auto quotedName = line.quotedText();
            if (!quotedName) return std::nullopt;
            name = ansi(*quotedName);
        } else if (!line.eat("@")) {
            return std::nullopt;
        }
        if (!key || !line.eat("=")) return std::nullopt;
        auto value = parseData(line);
        if (!value) return std::nullopt;
        key->values[name] = std::move(*value);
    }
    if (!headerSeen) return std::nullopt;
    return trees;
}

} // namespace korvelin
