#pragma once

#include <string>
#include <string_view>

namespace korvelin {

// The cuts that take one value out of a modem reply. Each variant copies from `skip`
// characters after the first character of the marker up to `trim` characters before the
// end position E: for A to G, E is the last character of the reply that is any of the
// delimiter characters in `end`; for H, E is the first occurrence of the text `end`.
enum class CutVariant { A, B, C, D, E, F, G, H };

std::string CutReply(CutVariant variant, std::string_view reply, std::string_view marker,
                     std::string_view end);

} // namespace korvelin
