#pragma once

#include "platform/locale.h"

namespace korvelin::win32 {

// The user's regional settings as Windows keeps them (Control Panel, Region), read at each
// call, so that a change the user makes counts from the next use on.
class Win32Locale : public Locale {
public:
    std::string decimalSeparator() const override;
    std::uint32_t defaultCountryCode() const override;
    std::string longTimeFormat() const override;
};

} // namespace korvelin::win32
