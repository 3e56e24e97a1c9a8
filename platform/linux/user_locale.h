#pragma once

#include <cstdint>
#include <string>

#include "platform/locale.h"

namespace korvelin {

// The user's locale as the environment names it (LC_ALL, LC_NUMERIC, LC_TELEPHONE, LANG),
// read once: the decimal separator and the country's telephone code. When the environment
// names no usable locale, the thread's locale answers.
class UserLocale : public Locale {
public:
    UserLocale();
    std::string decimalSeparator() const override { return separator_; }
    std::uint32_t defaultCountryCode() const override { return countryCode_; }

private:
    std::string separator_;
    std::uint32_t countryCode_ = 0;
};

} // namespace korvelin
