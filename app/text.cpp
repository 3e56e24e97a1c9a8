/*
 * Converts text between UTF-8 and the single-byte Windows-1251 form used for the program's
 * messages, and supplies Pascal-style string helpers with 1-based positions plus key and digit
 * filters. unicodeOf reads the upper half through kHighHalf. ansiByteOf goes the other way through
 * three reverse tables built from the same array at compile time, so both directions stay in step.
 * ansi() walks UTF-8 with nextCodePoint, and toUtf8 writes each byte's code point with appendUtf8.
 */
#include "app/text.h"

#include <array>

namespace korvelin {
namespace {

// Unicode code points of the bytes 0x80..0xFF of Windows-1251 (0 where the byte is unused).
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Decodes one UTF-8 sequence at s[i]; advances i. A malformed byte decodes as U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    // The lead byte fixes how many continuation bytes follow: three from 0xF0, two from 0xE0, one
    // from 0xC0; a stray continuation byte (0x80..0xBF) gets none and becomes U+FFFD.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b < 0x80) return b;
    if (extra == 0) return 0xFFFD;
    // The lead byte keeps its low bits: for D0 96, D0 & 0x1F = 0x10, then (0x10 << 6) | (0x96 &
    // 0x3F) = 0x416.
    char32_t cp = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // A cut-off sequence or a non-continuation byte gives U+FFFD without consuming that byte,
        // so it is decoded again as the next code point.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

char32_t unicodeOf(char ansiByte) {
    const auto b = static_cast<unsigned char>(ansiByte);
    if (b < 0x80) return b;
    // A byte whose slot holds 0 has no character and gives U+FFFD.
    return kHighHalf[b - 0x80] == 0 ? 0xFFFD : kHighHalf[b - 0x80];
}

namespace {

// The code points of the upper half fall into three short blocks, so a byte is found by one
// index into a table made from kHighHalf at compile time instead of a scan of it.
template <char32_t First, std::size_t Size>
struct ReverseBlock {
    std::array<unsigned char, Size> bytes{};
    constexpr ReverseBlock() {
        for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
            const char32_t cp = kHighHalf[i];
            // Slot i stands for byte 0x80 + i, so every filled entry is non-zero and 0 marks a
            // code point with no byte.
            if (cp >= First && cp < First + Size) bytes[cp - First] = static_cast<unsigned char>(0x80 + i);
        }
    }
    constexpr bool holds(char32_t cp) const { return cp >= First && cp < First + Size; }
    constexpr unsigned char at(char32_t cp) const { return bytes[cp - First]; }
};
constexpr ReverseBlock<0x00A0, 0x20> kLatin1;        // no-break space to »
constexpr ReverseBlock<0x0400, 0xA0> kCyrillic;      // Ё to ґ
constexpr ReverseBlock<0x2010, 0x130> kPunctuation; // dashes and quotes to ™

} // namespace

char ansiByteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    unsigned char b = 0;
    if (kLatin1.holds(cp)) b = kLatin1.at(cp);
    else if (kCyrillic.holds(cp)) b = kCyrillic.at(cp);
    else if (kPunctuation.holds(cp)) b = kPunctuation.at(cp);
    // Code points outside the three blocks, or in a gap inside one, become '?'.
    return b == 0 ? '?' : static_cast<char>(b);
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string ansi(std::string_view utf8) {
    std::string out;
    // The output never outgrows the input: each code point takes at least one UTF-8 byte and gives
    // exactly one byte here.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out += ansiByteOf(nextCodePoint(utf8, i));
    return out;
}

std::string toUtf8(std::string_view ansiText) {
    std::string out;
    // Two bytes per character covers ASCII and the Cyrillic letters; code points from 0x800 up
    // take three, and the string grows as needed.
    out.reserve(ansiText.size() * 2);
    for (char c : ansiText) appendUtf8(out, unicodeOf(c));
    return out;
}

std::int64_t pos(std::string_view needle, std::string_view s) {
    // 1-based, as in Pascal: pos("b", "abc") is 2; both no match and an empty needle give 0.
    if (needle.empty()) return 0;
    const auto at = s.find(needle);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::string copy(std::string_view s, std::int64_t start, std::int64_t count) {
    // 1-based substring: copy("abcdef", 2, 3) has available = 6 - 2 + 1 = 5 and gives "bcd"; a
    // start below 1 counts as 1, and a count past the end is cut to what remains.
    if (start < 1) start = 1;
    const auto size = static_cast<std::int64_t>(s.size());
    if (start > size || count <= 0) return {};
    const auto available = size - start + 1;
    return std::string(s.substr(static_cast<std::size_t>(start - 1),
                                static_cast<std::size_t>(count < available ? count : available)));
}

bool IsInteger(std::string_view text, std::int32_t* value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // Leading spaces are skipped, trailing ones are not; one sign may precede the digits.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    int base = 10;
    // Hex is marked by "$", "x" or "0x" in either case: "$1F", "x1F" and "0X1F" all give 31; a
    // sign or prefix with no digits after it fails at the check below.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;

    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) return false;
        magnitude = magnitude * base + d;
        // The bound is 2^31, the magnitude of the lowest int32, so "-2147483648" passes; the
        // positive limit is checked once the sign is applied.
        if (magnitude > 2147483648LL) return false;
    }
    const std::int64_t result = negative ? -magnitude : magnitude;
    // "2147483648" gets through the loop but fails here.
    if (result > 2147483647LL) return false;
    // value is written only on success and may be null when only the check is wanted.
    if (value) *value = static_cast<std::int32_t>(result);
    return true;
}

char filterKey(char key, std::string_view accepted) {
    // Backspace always passes and NUL never does; any other key passes only when listed in
    // accepted, else the result is 0.
    if (key == '\b' || (key != '\0' && accepted.find(key) != std::string_view::npos)) return key;
    return 0;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool consistsOf(std::string_view text, std::string_view accepted) {
    // An empty text gives true for any accepted set.
    return text.find_first_not_of(accepted) == std::string_view::npos;
}

} // namespace korvelin
