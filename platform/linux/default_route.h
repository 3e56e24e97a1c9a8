#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which interface carries the machine's default route, from the kernel's IPv4 routing table
// as /proc/net/route shows it.
namespace korvelin {

// The interface of the default route the kernel uses: among the routes to 0.0.0.0/0 that are
// up, the one of the lowest metric (the first of equals, as the kernel takes it). "" when
// there is none; nothing when the text is no routing table.
std::optional<std::string> defaultRouteInterface(std::string_view routeTable);

} // namespace korvelin
