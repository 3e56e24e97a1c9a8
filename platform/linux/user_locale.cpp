#include "platform/linux/user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>

#include "app/text.h"

namespace korvelin {
namespace {

std::uint32_t countryCodeOf(const char* prefix) {
    std::uint32_t code = 0;
    if (!prefix) return 0;
    const std::string_view text(prefix);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    return error == std::errc() && end == text.data() + text.size() ? code : 0;
}

} // namespace

UserLocale::UserLocale() {
    if (const locale_t user = newlocale(LC_NUMERIC_MASK | LC_TELEPHONE_MASK, "", nullptr)) {
        separator_ = ansi(nl_langinfo_l(RADIXCHAR, user));
        countryCode_ = countryCodeOf(nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, user));
        freelocale(user);
        return;
    }
    separator_ = ansi(nl_langinfo(RADIXCHAR));
    countryCode_ = countryCodeOf(nl_langinfo(_NL_TELEPHONE_INT_PREFIX));
}

} // namespace korvelin
