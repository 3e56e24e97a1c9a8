/*
 * Checks that an APN has only safe characters and a dialable command, and builds the PDP context
 * command carrying it.
 */
#include "connection/apn.h"

#include "app/text.h"

namespace korvelin {

bool isSafeApn(const std::string& apn) {
    if (apnUserInit(apn).size() > kInitLineMax) return false;
    for (const char c : apn)
        if (!isAsciiAlnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

std::string apnUserInit(const std::string& apn) { return "AT+CGDCONT=1,\"IP\",\"" + apn + "\""; }

} // namespace korvelin
