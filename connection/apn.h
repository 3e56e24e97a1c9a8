#pragma once

#include <string>

// The APN as it goes into the modem's extra initialisation string.
namespace korvelin {

// Letters, digits, ".", "-" and "_" only (the empty APN included): nothing that could end the
// quoted text of the AT command or add to it.
bool isSafeApn(const std::string& apn);

// The command that defines PDP context 1 with `apn`, without a line end.
std::string apnUserInit(const std::string& apn);

} // namespace korvelin
