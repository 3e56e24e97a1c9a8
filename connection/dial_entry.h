#pragma once

#include <string>

#include "platform/dialup.h"

// The dial-up entry that connects through the stick.
namespace korvelin {

class Locale;

inline constexpr const char* kDialEntryName = "3G Modem";
// Packet data on PDP context 1, which the APN command defines.
inline constexpr const char* kDialNumber = "*99***1#";

// The stick's modem device for the interface the device scan found (its shown name); empty
// for any name it does not know.
std::string dialDeviceName(const std::string& interfaceName);

// The whole entry, from scratch: PPP over TCP/IP with addresses and name servers from the
// network, through `deviceName`, in the system's default country.
DialEntry modemDialEntry(const std::string& deviceName, const Locale* locale);

} // namespace korvelin
