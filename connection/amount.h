#pragma once

#include <optional>
#include <string>
#include <string_view>

// Money and traffic figures as the user reads and types them: decimal texts with the locale's
// separator.
namespace korvelin {

class Locale;

// The first character of the user's decimal separator setting; "." when it cannot be read.
char DecimalSeparatorChar(const Locale* locale);

// `value` held to 4 decimals (ties to even), then written with `decimals` digits after
// `separator`, the last one rounded half up: 2.675 gives "2,68" with 2 decimals.
std::string FormatAmount(int decimals, double value, char separator);

// A price or balance text as a number: blanks around it, an optional sign, digits with at
// most one decimal point or comma, an optional exponent. Either separator is taken, so a
// value written in another locale still reads. Nothing when the text is no number.
std::optional<double> parseAmount(std::string_view text);

// The key filter of the price and balance fields. `text` is the field before the key,
// `caret` the 0-based start of its selection, `limit` how many characters may follow the
// separator before a digit there is refused. Returns the character to insert, or 0.
char amountKeyFilter(const std::string& text, int caret, char key, char separator, int limit);

} // namespace korvelin
