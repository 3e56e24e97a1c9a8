#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace korvelin {

// A strftime time format (the locale's T_FMT) as a Windows time picture: %H gives HH, %I hh,
// %k H, %l h, %M mm, %S ss, %p tt, and %T, %R and %r their parts; fields a picture cannot
// show (the time zone, dates) are left out, and letters of the text are quoted.
std::string timePictureOf(std::string_view strftimeFormat);

// The user's locale as the environment names it (LC_ALL, LC_NUMERIC, LC_TELEPHONE, LC_TIME,
// LANG), read once: the decimal separator, the country's telephone code and the time format.
// When the environment names no usable locale, the thread's locale answers.
class UserLocale : public Locale {
public:
    UserLocale();
    std::string decimalSeparator() const override { return separator_; }
    std::uint32_t defaultCountryCode() const override { return countryCode_; }
    std::string longTimeFormat() const override { return timeFormat_; }

private:
    std::string separator_;
    std::string timeFormat_;
    std::uint32_t countryCode_ = 0;
};

} // namespace korvelin
