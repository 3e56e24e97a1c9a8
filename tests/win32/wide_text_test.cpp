#include <gtest/gtest.h>

#include "app/text.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// The core decodes Windows-1251 by its own table; the wide API must read every byte the same,
// or a name written by one would be another name to the other.
TEST(WideText, WindowsCodePage1251AgreesWithTheCoreOnEveryByte) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue; // unused in the code page: the core reads U+FFFD, systems differ
        const std::string ansiByte(1, static_cast<char>(b));
        const std::wstring wide = wideFromAnsi(ansiByte);
        ASSERT_EQ(wide.size(), 1u) << "byte " << b;
        EXPECT_EQ(static_cast<char32_t>(wide[0]), unicodeOf(ansiByte[0])) << "byte " << b;
        EXPECT_EQ(ansiFromWide(wide), ansiByte) << "byte " << b;
    }
}

// Fixed to 1251 whatever the machine's ANSI code page (Wine's prefix has another).
TEST(WideText, CyrillicAndTheUnmappable) {
    EXPECT_EQ(wideFromAnsi(ansi("Девайс")), L"\u0414\u0435\u0432\u0430\u0439\u0441");
    EXPECT_EQ(ansiFromWide(L"a\u4E2Db"), "a?b");
    EXPECT_EQ(wideFromAnsi(std::string("a\0b", 3)), std::wstring(L"a\0b", 3)); // NULs kept in place
}

} // namespace
} // namespace korvelin::win32
