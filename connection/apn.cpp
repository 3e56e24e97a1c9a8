#include "connection/apn.h"

namespace korvelin {

bool isSafeApn(const std::string& apn) {
    for (const char c : apn) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

std::string apnUserInit(const std::string& apn) { return "AT+CGDCONT=1,\"IP\",\"" + apn + "\""; }

} // namespace korvelin
