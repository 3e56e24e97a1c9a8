// Ucs2HexToAnsi (and Ucs2CodeToAnsi through it) over any text: one character per group of four,
// a group that is no hex number gives 0, every other group its byte of the code page ('?' where
// there is none), and any Windows-1251 text written as UCS-2 hex in either case reads back as
// it was and is taken for UCS-2.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/text.h"
#include "modem/ussd.h"

namespace {

using namespace korvelin;

bool isHexGroup(std::string_view group) {
    return group.size() == 4 && group.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The characters of the code page that a text holds: all but the control characters other
// than tab and the line ends, and the one unused byte.
bool roundTrips(char32_t cp) {
    if (cp == 0xFFFD || cp == 0x7F) return false;
    return cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string hex(reinterpret_cast<const char*>(data), size);
    const std::string text = Ucs2HexToAnsi(hex);
    if (text.size() != hex.size() / 4) std::abort();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view group = std::string_view(hex).substr(4 * i, 4);
        if (!isHexGroup(group)) {
            if (text[i] != 0) std::abort();
            continue;
        }
        const auto cp = static_cast<char32_t>(std::strtoul(std::string(group).c_str(), nullptr, 16));
        if (text[i] != (cp == 0 ? '\0' : ansiByteOf(cp))) std::abort();
    }

    // The same bytes read as a Windows-1251 text, written the way a modem writes it: each
    // character that round-trips, upper- or lower-case hex as the byte's low bit says.
    std::string original;
    std::string written;
    static const char* digits[] = {"0123456789ABCDEF", "0123456789abcdef"};
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t cp = unicodeOf(static_cast<char>(data[i]));
        if (!roundTrips(cp)) continue;
        original += static_cast<char>(data[i]);
        for (int shift = 12; shift >= 0; shift -= 4) written += digits[data[i] & 1][(cp >> shift) & 0xF];
    }
    if (Ucs2HexToAnsi(written) != original) std::abort();
    if (!original.empty() && (!isUcs2Hex(written) || decodeIfUcs2(written) != original)) std::abort();
    return 0;
}
