/*
 * Builds the dial-up entry for the stick's modem and maps a scanned AT interface name to that
 * stick's modem device. The lookup walks a fixed table and compares names exactly, so any other
 * spelling yields the empty name. The entry is filled from scratch on each call, with no state
 * kept between calls.
 */
#include "connection/dial_entry.h"

#include <string_view>

#include "platform/locale.h"

namespace korvelin {
namespace {

// Each AT interface the scan shows belongs to the modem device in the same stick.
struct DeviceOfInterface {
    std::string_view interfaceName;
    const char* deviceName;
};
constexpr DeviceOfInterface kDevices[] = {
    {"ZTE NMEA Device", "ZTE Proprietary USB Modem"},
    {"ZTE HS-USB NMEA Device", "ZTE Proprietary HS-USB Modem"},
    {"HUAWEI 3G PC UI Interface", "HUAWEI Mobile Connect - 3G Modem"},
    {"HUAWEI PC UI Interface", "HUAWEI Mobile Connect - Modem"},
};

constexpr const char* kAnyAddress = "0.0.0.0";

} // namespace

std::string dialDeviceName(const std::string& interfaceName) {
    for (const DeviceOfInterface& d : kDevices)
        if (interfaceName == d.interfaceName) return d.deviceName;
    return {};
}

DialEntry modemDialEntry(const std::string& deviceName, const Locale* locale) {
    DialEntry e;
    e.deviceType = "Modem";
    e.deviceName = deviceName;
    e.localPhoneNumber = kDialNumber;
    // Both the country id and code take the locale's default; without a locale both are 0.
    e.countryId = e.countryCode = locale ? locale->defaultCountryCode() : 0;
    e.framingProtocol = kFramingPpp;
    e.netProtocols = kNetworkProtocolIp;
    // Every address is the any-address, so the network assigns the IP and name servers.
    e.ipAddress = e.dnsAddress = e.dnsAltAddress = e.winsAddress = e.winsAltAddress = kAnyAddress;
    e.options = kEntryIpHeaderCompression | kEntryRemoteDefaultGateway | kEntryDisableLcpExtensions |
                kEntryModemLights | kEntrySoftwareCompression | kEntryShowDialingProgress;
    e.options2 = kEntry2SecureFileAndPrint | kEntry2SecureClientForMsNet | kEntry2DontNegotiateMultilink |
                 kEntry2ReconnectIfDropped;
    // Dropped calls are redialled up to 10 times, with a pause of 5 between tries.
    e.redialCount = 10;
    e.redialPause = 5;
    e.dialMode = kDialModeDialAll;
    e.idleDisconnectSeconds = kIdleDisconnectDisabled;
    e.type = kEntryTypePhone;
    e.encryptionType = kEncryptionOptional;
    return e;
}

} // namespace korvelin
