/*
 * Translates the core's dial-up entry into the service's RASENTRYW, parses dotted-quad addresses
 * for it, and follows the service's 32-bit byte counters in 64-bit totals. The static_asserts hold
 * the core's flag, type and state numbers equal to the service's. That equality is what lets
 * rasEntryOf copy option bits and protocol values across unchanged.
 */
#include "platform/win32/ras_entry.h"

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

// The core's numbers are the dial-up service's own.
static_assert(kEntryUseCountryAndAreaCodes == RASEO_UseCountryAndAreaCodes);
static_assert(kEntrySpecificIpAddress == RASEO_SpecificIpAddr);
static_assert(kEntrySpecificNameServers == RASEO_SpecificNameServers);
static_assert(kEntryIpHeaderCompression == RASEO_IpHeaderCompression);
static_assert(kEntryRemoteDefaultGateway == RASEO_RemoteDefaultGateway);
static_assert(kEntryDisableLcpExtensions == RASEO_DisableLcpExtensions);
static_assert(kEntryModemLights == RASEO_ModemLights);
static_assert(kEntrySoftwareCompression == RASEO_SwCompression);
static_assert(kEntryShowDialingProgress == RASEO_ShowDialingProgress);
static_assert(kEntry2SecureFileAndPrint == RASEO2_SecureFileAndPrint);
static_assert(kEntry2SecureClientForMsNet == RASEO2_SecureClientForMSNet);
static_assert(kEntry2DontNegotiateMultilink == RASEO2_DontNegotiateMultilink);
static_assert(kEntry2ReconnectIfDropped == RASEO2_ReconnectIfDropped);
static_assert(kFramingPpp == RASFP_Ppp);
static_assert(kNetworkProtocolIp == RASNP_Ip);
static_assert(kDialModeDialAll == RASEDM_DialAll);
static_assert(kEntryTypePhone == RASET_Phone);
static_assert(kEncryptionOptional == ET_Optional);
static_assert(kConnectionConnected == RASCS_Connected && kConnectionDisconnected == RASCS_Disconnected);

RASIPADDR ipAddressOf(const std::string& dottedQuad) {
    BYTE parts[4] = {};
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= dottedQuad.size() || dottedQuad[at] != '.') return {};
            ++at;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // The three-digit cap stops a long run such as "1234": the fourth digit then sits where a
        // dot must be, and the parse fails.
        while (at < dottedQuad.size() && dottedQuad[at] >= '0' && dottedQuad[at] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(dottedQuad[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return {};
        parts[part] = static_cast<BYTE>(value);
    }
    if (at != dottedQuad.size()) return {};
    return {parts[0], parts[1], parts[2], parts[3]};
}

RASENTRYW rasEntryOf(const DialEntry& e) {
    // The structure is zero-initialised, so every field not set below is 0. dwSize tells the
    // service which layout of the structure it is given.
    RASENTRYW r{};
    r.dwSize = sizeof r;
    r.dwfOptions = e.options;
    r.dwfOptions2 = e.options2;
    r.dwfOptions3 = e.options3;
    r.dwCountryID = e.countryId;
    r.dwCountryCode = e.countryCode;
    copyToField(r.szAreaCode, wideFromAnsi(e.areaCode));
    copyToField(r.szLocalPhoneNumber, wideFromAnsi(e.localPhoneNumber));
    r.dwAlternateOffset = e.alternateOffset;
    r.ipaddr = ipAddressOf(e.ipAddress);
    r.ipaddrDns = ipAddressOf(e.dnsAddress);
    r.ipaddrDnsAlt = ipAddressOf(e.dnsAltAddress);
    r.ipaddrWins = ipAddressOf(e.winsAddress);
    r.ipaddrWinsAlt = ipAddressOf(e.winsAltAddress);
    r.dwFrameSize = e.frameSize;
    r.dwfNetProtocols = e.netProtocols;
    r.dwFramingProtocol = e.framingProtocol;
    copyToField(r.szScript, wideFromAnsi(e.script));
    copyToField(r.szAutodialDll, wideFromAnsi(e.autodialDll));
    copyToField(r.szAutodialFunc, wideFromAnsi(e.autodialFunction));
    copyToField(r.szDeviceType, wideFromAnsi(e.deviceType));
    copyToField(r.szDeviceName, wideFromAnsi(e.deviceName));
    copyToField(r.szX25PadType, wideFromAnsi(e.x25PadType));
    copyToField(r.szX25Address, wideFromAnsi(e.x25Address));
    copyToField(r.szX25Facilities, wideFromAnsi(e.x25Facilities));
    copyToField(r.szX25UserData, wideFromAnsi(e.x25UserData));
    r.dwChannels = e.channels;
    r.dwSubEntries = e.subEntries;
    r.dwDialMode = e.dialMode;
    r.dwDialExtraPercent = e.dialExtraPercent;
    r.dwDialExtraSampleSeconds = e.dialExtraSampleSeconds;
    r.dwHangUpExtraPercent = e.hangUpExtraPercent;
    r.dwHangUpExtraSampleSeconds = e.hangUpExtraSampleSeconds;
    r.dwIdleDisconnectSeconds = e.idleDisconnectSeconds;
    r.dwType = e.type;
    r.dwEncryptionType = e.encryptionType;
    r.dwCustomAuthKey = e.customAuthKey;
    copyToField(r.szCustomDialDll, wideFromAnsi(e.customDialDll));
    r.dwVpnStrategy = e.vpnStrategy;
    copyToField(r.szDnsSuffix, wideFromAnsi(e.dnsSuffix));
    r.dwTcpWindowSize = e.tcpWindowSize;
    copyToField(r.szPrerequisitePbk, wideFromAnsi(e.prerequisitePhonebook));
    copyToField(r.szPrerequisiteEntry, wideFromAnsi(e.prerequisiteEntry));
    r.dwRedialCount = e.redialCount;
    r.dwRedialPause = e.redialPause;
    return r;
}

// The low 32 bits of the total are the last reading; the rest count the wraps so far. With total
// 0x1FFFFFF00 and reading 0x100, the reading is below 0xFFFFFF00, so one wrap is added, giving
// 0x200000100. With total 500 and reading 800, the result is 800.
std::uint64_t followCounter(std::uint64_t total, std::uint32_t reading) {
    const std::uint32_t low = static_cast<std::uint32_t>(total);
    std::uint64_t high = total - low;
    if (reading < low) high += std::uint64_t{1} << 32;
    return high + reading;
}

} // namespace korvelin::win32
