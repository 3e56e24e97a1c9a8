#pragma once

#include <cstdint>
#include <string>

// The user's regional settings as the core reads them. Texts are Windows-1251.
namespace korvelin {

class Locale {
public:
    virtual ~Locale() = default;
    // The user's decimal separator setting (of the user's locale, or the thread's when the
    // user's is not usable); empty when it cannot be read.
    virtual std::string decimalSeparator() const = 0;
    // The system's default country as a telephone country code (7 for Russia); 0 when unknown.
    virtual std::uint32_t defaultCountryCode() const = 0;
    // The user's long time format as a Windows time picture: H and HH the 24-hour hour, h and
    // hh the 12-hour one, m and mm, s and ss, t and tt the AM/PM mark, text in single quotes
    // as it is; empty when it cannot be read (the program then uses HH:mm:ss).
    virtual std::string longTimeFormat() const { return {}; }
};

} // namespace korvelin
