/*
 * Converts between Windows-1251 text and UTF-16 with two calls each: the first measures the
 * result, the second fills a string of that size.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace korvelin::win32 {

namespace {
constexpr UINT kCyrillicCodePage = 1251;
}

std::wstring wideFromAnsi(std::string_view ansiText) {
    // Empty input returns here, since a zero length makes the conversion call fail.
    if (ansiText.empty()) return {};
    const int size = static_cast<int>(ansiText.size());
    const int length = MultiByteToWideChar(kCyrillicCodePage, 0, ansiText.data(), size, nullptr, 0);
    // If measuring fails, length is 0 and the result is empty.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(kCyrillicCodePage, 0, ansiText.data(), size, wide.data(), length);
    return wide;
}

std::string ansiFromWide(std::wstring_view wideText) {
    if (wideText.empty()) return {};
    const int size = static_cast<int>(wideText.size());
    const int length = WideCharToMultiByte(kCyrillicCodePage, 0, wideText.data(), size, nullptr, 0, "?", nullptr);
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(kCyrillicCodePage, 0, wideText.data(), size, ansi.data(), length, "?", nullptr);
    return ansi;
}

} // namespace korvelin::win32
