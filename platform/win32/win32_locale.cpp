#include "platform/win32/win32_locale.h"

#include <windows.h>

#include <cwchar>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

// One setting of the user's locale, or of the thread's when the user's cannot be read.
std::wstring setting(LCTYPE type) {
    for (const LCID locale : {LCID{LOCALE_USER_DEFAULT}, GetThreadLocale()}) {
        wchar_t text[80] = {};
        if (GetLocaleInfoW(locale, type, text, 80) > 0) return text;
    }
    return {};
}

} // namespace

std::string Win32Locale::decimalSeparator() const { return ansiFromWide(setting(LOCALE_SDECIMAL)); }

std::uint32_t Win32Locale::defaultCountryCode() const {
    const std::wstring code = setting(LOCALE_ICOUNTRY);
    return static_cast<std::uint32_t>(std::wcstoul(code.c_str(), nullptr, 10));
}

// Windows' own pictures are what the core reads.
std::string Win32Locale::longTimeFormat() const { return ansiFromWide(setting(LOCALE_STIMEFORMAT)); }

} // namespace korvelin::win32
