// IsInteger over any text. What it accepts must read back as the same number: for plain
// decimal text, the standard library's reading agrees with it exactly.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t value = 0;
    const bool accepted = korvelin::IsInteger(text, &value);
    if (accepted != korvelin::IsInteger(text)) std::abort(); // the value pointer changes nothing

    // Spaces, then an optional sign, then decimal digits only: strtoll is the oracle.
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return accepted ? (std::abort(), 0) : 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos) return 0;
    if (text.size() - i > 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) return 0;
    errno = 0;
    const long long expected = std::strtoll(text.c_str(), nullptr, 10);
    const bool fits = errno == 0 && expected >= INT32_MIN && expected <= INT32_MAX;
    if (accepted != fits || (accepted && value != expected)) std::abort();
    return 0;
}
