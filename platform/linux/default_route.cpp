#include "platform/linux/default_route.h"

#include <cstdint>
#include <limits>
#include <sstream>

namespace korvelin {

std::optional<std::string> defaultRouteInterface(std::string_view routeTable) {
    constexpr unsigned long kRouteUp = 0x1; // RTF_UP
    std::istringstream lines{std::string(routeTable)};
    std::string header;
    if (!std::getline(lines, header) || header.rfind("Iface", 0) != 0) return std::nullopt;
    std::string chosen;
    long lowest = std::numeric_limits<long>::max();
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
        if (destination != "00000000" || mask != "00000000") continue;
        try {
            if ((std::stoul(flags, nullptr, 16) & kRouteUp) == 0) continue;
            const long value = std::stol(metric);
            if (value >= lowest) continue;
            lowest = value;
            chosen = iface;
        } catch (const std::exception&) {
        }
    }
    return chosen;
}

} // namespace korvelin
