#pragma once

#include <cstddef>
#include <string>

// The APN as it goes into the modem's extra initialisation string.
namespace korvelin {

// The longest init line a dial sends: chat copies it into the line it writes, and a longer
// line is no modem command.
inline constexpr std::size_t kInitLineMax = 200;

// Letters, digits, ".", "-" and "_" only (the empty APN included): nothing that could end the
// quoted text of the AT command or add to it; and short enough for its command to be dialled.
bool isSafeApn(const std::string& apn);

// The command that defines PDP context 1 with `apn`, without a line end.
std::string apnUserInit(const std::string& apn);

} // namespace korvelin
