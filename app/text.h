#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The core's text is 8-bit Windows-1251: positions are byte positions, 1-based, and a search
// for an absent text gives 0. Source files are UTF-8; ansi() converts a literal once.
namespace korvelin {

// UTF-8 to Windows-1251; a character the code page lacks becomes '?'.
std::string ansi(std::string_view utf8);
// Windows-1251 to UTF-8, for the views and the settings file.
std::string toUtf8(std::string_view ansiText);

// The Unicode code point of one Windows-1251 byte; U+FFFD for 0x98, the byte the code page
// leaves unused.
char32_t unicodeOf(char ansiByte);
// The Windows-1251 byte of a code point; '?' when the code page lacks it.
char ansiByteOf(char32_t codePoint);
// Appends the UTF-8 form of a code point of the Basic Multilingual Plane.
void appendUtf8(std::string& out, char32_t codePoint);

// 1-based position of the first occurrence of `needle` in `s`; 0 when absent (or empty).
std::int64_t pos(std::string_view needle, std::string_view s);

// The substring of `s` that starts at 1-based `start` and has `count` characters: a start
// below 1 counts as 1, a start past the end or a negative count gives the empty text, and a
// count that runs past the end stops there.
std::string copy(std::string_view s, std::int64_t start, std::int64_t count);

// True when the whole text is an integer of the signed 32-bit range: blanks before it, an
// optional sign, then decimal digits or a hexadecimal number after "$", "x", "X", "0x" or
// "0X"; nothing may follow. The value is stored in *value when given.
bool IsInteger(std::string_view text, std::int32_t* value = nullptr);

// A key filter over a set of characters: Backspace (8) and the characters of `accepted` pass,
// anything else gives 0 (dropped).
char filterKey(char key, std::string_view accepted);
// The value of a hexadecimal digit in either case; -1 for any other character.
int hexDigitValue(char c);
// A Latin letter or a decimal digit, whatever the locale says.
bool isAsciiAlnum(char c);
// True when every character of the text is one of `accepted` (an empty text is).
bool consistsOf(std::string_view text, std::string_view accepted);

} // namespace korvelin
