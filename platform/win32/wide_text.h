#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The core's Windows-1251 text at the edge of the wide Windows API: the conversion is fixed to
// code page 1251, whatever the machine's ANSI code page is, so that a Cyrillic name means the
// same on every system.
namespace korvelin::win32 {

std::wstring wideFromAnsi(std::string_view ansiText);
// A character the code page lacks becomes '?'.
std::string ansiFromWide(std::wstring_view wideText);

// Copies `text` into a fixed text field of a Windows structure, cut so that its terminator fits.
template <std::size_t N>
void copyToField(wchar_t (&field)[N], std::wstring_view text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), length, field);
    field[length] = L'\0';
}

} // namespace korvelin::win32
