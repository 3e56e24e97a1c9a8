/*
 * Turns money and traffic figures into the texts the user reads and back, and filters the keys
 * typed into those fields. DecimalSeparatorChar supplies the separator that FormatAmount writes
 * and amountKeyFilter inserts, while parseAmount takes either "," or "." so stored texts read in
 * any locale. FormatAmount rounds in two steps on integers, so that decimal ties round as written.
 */
#include "connection/amount.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/text.h"
#include "platform/locale.h"

namespace korvelin {

char DecimalSeparatorChar(const Locale* locale) {
    // A missing locale or an empty setting both fall back to '.'.
    if (!locale) return '.';
    const std::string separator = locale->decimalSeparator();
    return separator.empty() ? '.' : separator[0];
}

namespace {

// Beyond this the 4-decimal value no longer fits a 64-bit integer; such figures are only
// written, not rounded twice.
constexpr double kLargestExact = 9.0e14;

// Only spaces are cut, not tabs; an all-blank text gives the empty string.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

} // namespace

std::string FormatAmount(int decimals, double value, char separator) {
    std::string out;
    if (!std::isfinite(value) || std::fabs(value) >= kLargestExact) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        out = buffer;
    } else {
        // Hold the value to 4 decimals first: the digits below are then exact, so the second
        // rounding sees 2.675 as written and not as the binary 2.67499999...
        const auto held = static_cast<std::int64_t>(std::nearbyint(value * 10000.0));
        std::uint64_t magnitude = held < 0 ? static_cast<std::uint64_t>(-held) : static_cast<std::uint64_t>(held);
        std::uint64_t dropped = 1;
        // dropped is 10 to the power of (4 - decimals): 100 for 2 decimals, 1 for 4, when nothing
        // is cut.
        for (int i = decimals; i < 4; ++i) dropped *= 10;
        // Example: 2.675 held as 26750; 26750 % 100 = 50, at least half of 100, so it rounds up to
        // 268, written "2.68".
        const bool roundUp = dropped > 1 && magnitude % dropped >= dropped / 2;
        magnitude = magnitude / dropped + (roundUp ? 1 : 0);
        std::uint64_t scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        out = std::to_string(magnitude / scale);
        if (decimals > 0) {
            std::string fraction = std::to_string(magnitude % scale);
            out += '.' + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
        }
        // The sign goes only on a nonzero result, so -0.001 with 2 decimals gives "0.00", not
        // "-0.00".
        if (held < 0 && magnitude != 0) out.insert(0, 1, '-');
    }
    if (const auto point = out.find('.'); point != std::string::npos) out[point] = separator;
    return trimmed(out);
}

std::optional<double> parseAmount(std::string_view text) {
    std::string s = trimmed(text);
    if (s.empty()) return std::nullopt;
    int separators = 0;
    for (char& c : s) {
        if (c != ',' && c != '.') continue;
        // Each comma or point becomes '.', so "87,50" reads as 87.5 and "1,000.5" is refused
        // below.
        c = '.';
        ++separators;
    }
    if (separators > 1) return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // A leading '+' is skipped by hand, as from_chars accepts only '-'.
    if (*first == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The whole text must be consumed: "12abc" and infinities are refused.
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

char amountKeyFilter(const std::string& text, int caret, char key, char separator, int limit) {
    // Backspace always passes.
    if (key == '\b') return key;
    const auto length = static_cast<std::int64_t>(text.size());
    // A result of 0 is read as no separator in the field.
    const std::int64_t separatorAt = pos(std::string_view(&separator, 1), text);
    if (key == ',' || key == '.') {
        // A second separator, or one at the start or in an empty field, is refused; otherwise the
        // locale's separator is inserted whichever of ',' and '.' was typed.
        if (separatorAt > 0 || caret == 0 || length == 0) return 0;
        return separator;
    }
    if (key >= '0' && key <= '9') {
        // A digit passes with no separator, with at most `limit` characters after it, or with the
        // caret before it in the integer part.
        if (separatorAt == 0 || length - separatorAt <= limit || separatorAt > caret) return key;
        return 0;
    }
    return 0;
}

} // namespace korvelin
