/*
 * Checks the text helpers against tables of cases: how copy clips a start and count, pos's
 * one-based search, the round trip between UTF-8 and the single-byte code page, the reverse lookup
 * from code points to bytes, and the integer grammar IsInteger accepts. Each table-driven check
 * streams its inputs into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "app/text.h"

namespace korvelin {
namespace {

// Start is one-based. A start below 1 is taken as 1 without shortening the count, so 0,2 and -7,2
// both give "ab". A start past the end, or a count of zero or less, gives an empty result. A count
// running past the end stops at the last character, as 6,9 gives "f".
TEST(Text, CopyFollowsTheClippingRules) {
    struct Case {
        const char* s;
        std::int64_t start, count;
        const char* expected;
    } cases[] = {
        {"abcdef", 2, 3, "bcd"},  {"abcdef", 0, 2, "ab"},  {"abcdef", -7, 2, "ab"},
        {"abcdef", 7, 1, ""},     {"abcdef", 6, 9, "f"},   {"abcdef", 1, -1, ""},
        {"abcdef", 1, 0, ""},     {"", 1, 1, ""},          {"abcdef", 1, 100, "abcdef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copy(c.s, c.start, c.count), c.expected) << c.s << " " << c.start << " " << c.count;
}

// The needle comes first. "N:" begins at the fifth character of "+CPIN: READY", after "+CPI", so
// the answer is 5. An empty needle counts as absent, and of two matches the first wins.
TEST(Text, PosIsOneBasedAndZeroWhenAbsent) {
    EXPECT_EQ(pos("N:", "+CPIN: READY"), 5);
    EXPECT_EQ(pos("x", "abc"), 0);
    EXPECT_EQ(pos("", "abc"), 0);
    EXPECT_EQ(pos("a", "abca"), 1);
}

// ansi maps UTF-8 to single code-page bytes and toUtf8 maps them back; a character outside the
// code page becomes one '?'.
TEST(Text, Windows1251RoundTrip) {
    const std::string shown = "Ждите... Ёё №";
    const std::string bytes = ansi(shown);
    EXPECT_EQ(bytes, "\xC6\xE4\xE8\xF2\xE5... \xA8\xB8 \xB9");
    EXPECT_EQ(toUtf8(bytes), shown);
    EXPECT_EQ(ansi("日"), "?");
}

// Every byte of the code page found back from its code point, and the neighbours of the
// blocks the reverse table keeps are not in the code page.
TEST(Text, AnsiByteOfIsTheInverseOfTheWholeCodePage) {
    // Each byte value goes through unicodeOf and back through ansiByteOf and must come out
    // unchanged.
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue; // unused by Windows-1251
        EXPECT_EQ(static_cast<unsigned char>(ansiByteOf(unicodeOf(static_cast<char>(b)))), b) << b;
    }
    for (char32_t cp : {U'\u009F', U'\u00C0', U'\u0400', U'\u0492', U'\u200F', U'\u2140', U'\u20BD', U'\uFFFD'})
        EXPECT_EQ(ansiByteOf(cp), '?') << static_cast<unsigned>(cp);
}

// Leading spaces are allowed, but a leading tab or any trailing whitespace is not. An optional
// sign, the hex prefixes $, x, X, 0x or 0X, and leading zeros are accepted. A value outside signed
// 32 bits fails, in decimal or in hex ($80000000). The value is checked only on success.
TEST(Text, IsIntegerGrammar) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"17", true, 17},          {"  17", true, 17},         {"+5", true, 5},
        {"-5", true, -5},          {"$1F", true, 31},          {"x1f", true, 31},
        {"X10", true, 16},         {"0x10", true, 16},         {"0X10", true, 16},
        {"-$10", true, -16},       {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},                      {"2147483648", false, 0},
        {"$7FFFFFFF", true, 2147483647},                       {"$80000000", false, 0},
        {"", false, 0},            {" ", false, 0},            {"17 ", false, 0},
        {"17\r", false, 0},        {"1 7", false, 0},          {"+", false, 0},
        {"$", false, 0},           {"0x", false, 0},           {"\t17", false, 0},
        {"99,99", false, 0},       {"1e3", false, 0},          {"00017", true, 17},
    };
    for (const auto& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(IsInteger(c.text, &value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace
} // namespace korvelin
