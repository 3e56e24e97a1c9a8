/*
 * Checks the dial-up entry built for a modem under a default SimLocale, the mapping from the port
 * name a scan shows to the dial device, and the APN check and the command made from it.
 */
#include <gtest/gtest.h>

#include "connection/apn.h"
#include "connection/dial_entry.h"
#include "platform/sim/sim_dialup.h"

namespace korvelin {
namespace {

// The whole entry is compared at once, so any field the builder sets must be mirrored in expected.
TEST(DialEntry, EveryValueOfTheModemEntry) {
    sim::SimLocale russia;
    DialEntry expected;
    expected.options = 0x00000008 | 0x00000010 | 0x00000020 | 0x00000100 | 0x00000200 | 0x04000000;
    expected.options2 = 0x00000001 | 0x00000002 | 0x00000004 | 0x00000100;
    // The 7s follow from the default SimLocale passed below.
    expected.countryId = 7;
    expected.countryCode = 7;
    expected.localPhoneNumber = "*99***1#";
    expected.ipAddress = "0.0.0.0";
    expected.dnsAddress = "0.0.0.0";
    expected.dnsAltAddress = "0.0.0.0";
    expected.winsAddress = "0.0.0.0";
    expected.winsAltAddress = "0.0.0.0";
    expected.netProtocols = 4;
    expected.framingProtocol = 1;
    expected.deviceType = "Modem";
    expected.deviceName = "ZTE Proprietary USB Modem";
    expected.dialMode = 1;
    expected.idleDisconnectSeconds = 0xFFFFFFFF;
    expected.type = 1;
    expected.encryptionType = 3;
    expected.redialCount = 10;
    expected.redialPause = 5;
    EXPECT_EQ(modemDialEntry("ZTE Proprietary USB Modem", &russia), expected);
}

// Names not in the table, lower-case variants included, give an empty device.
TEST(DialEntry, TheDeviceFollowsTheInterfaceTheScanFound) {
    struct Case {
        const char* shown;
        const char* device;
    } cases[] = {
        {"ZTE NMEA Device", "ZTE Proprietary USB Modem"},
        {"ZTE HS-USB NMEA Device", "ZTE Proprietary HS-USB Modem"},
        {"HUAWEI 3G PC UI Interface", "HUAWEI Mobile Connect - 3G Modem"},
        {"HUAWEI PC UI Interface", "HUAWEI Mobile Connect - Modem"},
        {"zte nmea device", ""},  // exact, case and all
        {"\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dialDeviceName(c.shown), c.device) << c.shown;
}

// Quotes, CR/LF, semicolons, spaces, tabs and non-ASCII bytes are all refused; the empty APN
// passes.
TEST(Apn, OnlyLettersDigitsDotsDashesAndUnderscoresGoIntoTheCommandUpToTheLengthADialTakes) {
    struct Case {
        std::string apn;
        bool safe;
    } cases[] = {
        {std::string(180, 'a'), true}, {std::string(181, 'a'), false}, // the command's 200 characters
        {"internet", true}, {"internet.beeline.ru", true}, {"home-net_2", true}, {"", true},
        {"inter\"net", false}, {"a\",\"x", false}, {"net\r\nATH", false}, {"net;+CFUN=0", false},
        {"inter net", false}, {"\xE8\xED\xF2\xE5\xF0\xED\xE5\xF2", false}, {"net\t", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeApn(c.apn), c.safe) << c.apn;
    EXPECT_EQ(apnUserInit("internet"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    // An empty APN still yields a whole command, with empty quotes.
    EXPECT_EQ(apnUserInit(""), "AT+CGDCONT=1,\"IP\",\"\"");
}

} // namespace
} // namespace korvelin
