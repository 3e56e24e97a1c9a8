/*
 * Reads the user's time format, decimal separator and telephone country code through glibc's
 * per-locale queries, and turns the strftime time format into a Windows time picture. The
 * constructor builds a locale from the environment for each group of categories and falls back to
 * the thread's locale when that cannot be made. timePictureOf walks the format once, mapping each
 * conversion through pictureOfConversion and quoting literal letters.
 */
#include "platform/linux/user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>

#include "app/text.h"

namespace korvelin {
namespace {

// The whole prefix must parse as a decimal number: "7" gives 7, while a null pointer, an empty
// string, a leading "+" or trailing text gives 0.
std::uint32_t countryCodeOf(const char* prefix) {
    std::uint32_t code = 0;
    if (!prefix) return 0;
    const std::string_view text(prefix);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    return error == std::errc() && end == text.data() + text.size() ? code : 0;
}

// The picture of each strftime conversion a time picture can show.
std::string_view pictureOfConversion(char conversion) {
    switch (conversion) {
    case 'H': return "HH";
    case 'k': return "H";
    case 'I': return "hh";
    case 'l': return "h";
    case 'M': return "mm";
    case 'S': return "ss";
    case 'p':
    case 'P': return "tt";
    case 'T': return "HH:mm:ss";
    case 'R': return "HH:mm";
    case 'r': return "hh:mm:ss tt";
    case '%': return "%";
    default: return "";
    }
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

std::string timePictureOf(std::string_view format) {
    constexpr std::string_view kModifiers = "_-0^#EO123456789"; // change nothing a picture shows
    std::string picture;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%') {
            while (i + 1 < format.size() && kModifiers.find(format[i + 1]) != std::string_view::npos) ++i;
            if (i + 1 < format.size()) picture += pictureOfConversion(format[++i]);
            continue;
        }
        // A letter of the text would read as a field of the picture, a quote as quoted text.
        if (c == '\'')
            picture += "''''";
        else if (isLetter(c))
            picture += std::string("'") + c + "'";
        else
            picture += c;
    }
    // Dropped fields such as %Z leave their separating spaces behind, and trimming both ends
    // removes them: "%r %Z" gives "hh:mm:ss tt ", then "hh:mm:ss tt".
    const auto first = picture.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return picture.substr(first, picture.find_last_not_of(' ') - first + 1);
}

UserLocale::UserLocale() {
    if (const locale_t user = newlocale(LC_TIME_MASK, "", nullptr)) {
        timeFormat_ = timePictureOf(nl_langinfo_l(T_FMT, user));
        freelocale(user);
    } else {
        timeFormat_ = timePictureOf(nl_langinfo(T_FMT));
    }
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
