#pragma once

#include <string>
#include <string_view>

// The core's Windows-1251 text at the edge of the wide Windows API: the conversion is fixed to
// code page 1251, whatever the machine's ANSI code page is, so that a Cyrillic name means the
// same on every system.
namespace korvelin::win32 {

std::wstring wideFromAnsi(std::string_view ansiText);
// A character the code page lacks becomes '?'.
std::string ansiFromWide(std::wstring_view wideText);

} // namespace korvelin::win32
