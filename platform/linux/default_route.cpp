#include "platform/linux/default_route.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvelin {
namespace {

// The blank-separated fields of one line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// Parses the whole text in `base`; trailing characters or a value out of range give nothing.
template <typename Number> std::optional<Number> numberIn(std::string_view text, int base) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> defaultRouteInterface(std::string_view routeTable) {
    constexpr unsigned long kRouteUp = 0x1; // RTF_UP
    std::size_t lineEnd = routeTable.find('\n');
    if (routeTable.substr(0, lineEnd).rfind("Iface", 0) != 0) return std::nullopt;
    std::string_view chosen;
    long lowest = std::numeric_limits<long>::max();
    while (lineEnd != std::string_view::npos) {
        // The last line, without a newline, leaves lineEnd at npos, so the substring runs to the
        // end; a trailing newline gives an empty last line, whose missing fields skip it.
        const std::size_t lineStart = lineEnd + 1;
        lineEnd = routeTable.find('\n', lineStart);
        const std::vector<std::string_view> f = fieldsOf(routeTable.substr(lineStart, lineEnd - lineStart));
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000") continue;
        const std::optional<unsigned long> flags = numberIn<unsigned long>(f[3], 16);
        const std::optional<long> metric = numberIn<long>(f[6], 10);
        // The strict ">=" keeps the first of equal metrics: routes with metrics 0, 100 and 0
        // choose the first.
        if (!flags || !metric || (*flags & kRouteUp) == 0 || *metric >= lowest) continue;
        lowest = *metric;
        chosen = f[0];
    }
    return std::string(chosen);
}

} // namespace korvelin
