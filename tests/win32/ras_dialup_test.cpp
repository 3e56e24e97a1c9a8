/*
 * Tests turning a DialEntry into the Windows RASENTRYW structure, reading dotted IPv4 addresses,
 * carrying 32-bit traffic counters on into 64-bit totals, and the RasDialUp wrapper as Wine's
 * dial-up service answers it. The conversion tests read each RASENTRYW field back as narrow text
 * or a dotted address and compare it with the entry it came from. The service tests expect no
 * connections and refused dials. The phone book test writes a file of its own in the temp folder
 * and deletes it before and after.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/text.h"
#include "connection/dial_entry.h"
#include "platform/win32/ras_dialup.h"
#include "platform/win32/ras_entry.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// RASIPADDR's parts are bytes, and std::to_string prints them as numbers, so 192 comes out as
// "192" rather than as a character.
std::string ip(const RASIPADDR& a) {
    return std::to_string(a.a) + "." + std::to_string(a.b) + "." + std::to_string(a.c) + "." + std::to_string(a.d);
}

// Every field set to a value of its own, so that two fields mixed up show.
DialEntry everyFieldDistinct() {
    DialEntry e;
    // n keeps counting from the numbers into the texts: the 24 numbers get 101 to 124 and the 15
    // texts "t25" to "t39". No two fields share a value, and each text is short enough to fit its
    // field whole.
    std::uint32_t n = 1;
    for (std::uint32_t* number :
         {&e.options, &e.options2, &e.options3, &e.countryId, &e.countryCode, &e.alternateOffset, &e.frameSize,
          &e.netProtocols, &e.framingProtocol, &e.channels, &e.subEntries, &e.dialMode, &e.dialExtraPercent,
          &e.dialExtraSampleSeconds, &e.hangUpExtraPercent, &e.hangUpExtraSampleSeconds, &e.idleDisconnectSeconds,
          &e.type, &e.encryptionType, &e.customAuthKey, &e.vpnStrategy, &e.tcpWindowSize, &e.redialCount,
          &e.redialPause})
        *number = 100 + n++;
    for (std::string* text : {&e.areaCode, &e.localPhoneNumber, &e.script, &e.autodialDll, &e.autodialFunction,
                              &e.deviceType, &e.deviceName, &e.x25PadType, &e.x25Address, &e.x25Facilities,
                              &e.x25UserData, &e.customDialDll, &e.dnsSuffix, &e.prerequisitePhonebook,
                              &e.prerequisiteEntry})
        *text = "t" + std::to_string(n++);
    // The five addresses differ only in their last part, so any two address fields swapped in the
    // conversion show up as a mismatch.
    e.ipAddress = "10.0.0.1";
    e.dnsAddress = "10.0.0.2";
    e.dnsAltAddress = "10.0.0.3";
    e.winsAddress = "10.0.0.4";
    e.winsAltAddress = "10.0.0.5";
    return e;
}

// Turns a wide RASENTRYW field back into narrow text, so it can be compared with the DialEntry
// strings in the same encoding.
std::string text(const wchar_t* field) { return ansiFromWide(field); }

TEST(RasEntry, EveryFieldOfTheEntryLandsInItsRasEntryField) {
    const DialEntry e = everyFieldDistinct();
    const RASENTRYW r = rasEntryOf(e);
    EXPECT_EQ(r.dwSize, sizeof(RASENTRYW));
    const std::pair<DWORD, std::uint32_t> numbers[] = {
        {r.dwfOptions, e.options},
        {r.dwfOptions2, e.options2},
        {r.dwfOptions3, e.options3},
        {r.dwCountryID, e.countryId},
        {r.dwCountryCode, e.countryCode},
        {r.dwAlternateOffset, e.alternateOffset},
        {r.dwFrameSize, e.frameSize},
        {r.dwfNetProtocols, e.netProtocols},
        {r.dwFramingProtocol, e.framingProtocol},
        {r.dwChannels, e.channels},
        {r.dwSubEntries, e.subEntries},
        {r.dwDialMode, e.dialMode},
        {r.dwDialExtraPercent, e.dialExtraPercent},
        {r.dwDialExtraSampleSeconds, e.dialExtraSampleSeconds},
        {r.dwHangUpExtraPercent, e.hangUpExtraPercent},
        {r.dwHangUpExtraSampleSeconds, e.hangUpExtraSampleSeconds},
        {r.dwIdleDisconnectSeconds, e.idleDisconnectSeconds},
        {r.dwType, e.type},
        {r.dwEncryptionType, e.encryptionType},
        {r.dwCustomAuthKey, e.customAuthKey},
        {r.dwVpnStrategy, e.vpnStrategy},
        {r.dwTcpWindowSize, e.tcpWindowSize},
        {r.dwRedialCount, e.redialCount},
        {r.dwRedialPause, e.redialPause},
    };
    // The index in the message names the failing pair, since two numbers alone do not say which
    // field they came from.
    for (std::size_t i = 0; i < std::size(numbers); ++i) EXPECT_EQ(numbers[i].first, numbers[i].second) << "number " << i;
    const std::pair<std::string, std::string> texts[] = {
        {text(r.szAreaCode), e.areaCode},
        {text(r.szLocalPhoneNumber), e.localPhoneNumber},
        {text(r.szScript), e.script},
        {text(r.szAutodialDll), e.autodialDll},
        {text(r.szAutodialFunc), e.autodialFunction},
        {text(r.szDeviceType), e.deviceType},
        {text(r.szDeviceName), e.deviceName},
        {text(r.szX25PadType), e.x25PadType},
        {text(r.szX25Address), e.x25Address},
        {text(r.szX25Facilities), e.x25Facilities},
        {text(r.szX25UserData), e.x25UserData},
        {text(r.szCustomDialDll), e.customDialDll},
        {text(r.szDnsSuffix), e.dnsSuffix},
        {text(r.szPrerequisitePbk), e.prerequisitePhonebook},
        {text(r.szPrerequisiteEntry), e.prerequisiteEntry},
        {ip(r.ipaddr), e.ipAddress},
        {ip(r.ipaddrDns), e.dnsAddress},
        {ip(r.ipaddrDnsAlt), e.dnsAltAddress},
        {ip(r.ipaddrWins), e.winsAddress},
        {ip(r.ipaddrWinsAlt), e.winsAltAddress},
    };
    for (const auto& [got, expected] : texts) EXPECT_EQ(got, expected);
}

// The modem's entry as Windows gets it, with the service's own constants, and a Cyrillic
// device name that survives the conversion.
TEST(RasEntry, TheModemEntryInTheServicesTerms) {
    // The device name goes in as narrow text through ansi(). The check below compares the wide
    // result letter by letter, so a wrong code page in the conversion would fail it.
    const RASENTRYW r = rasEntryOf(modemDialEntry(ansi("Модем ZTE"), nullptr));
    EXPECT_EQ(_wcsicmp(r.szDeviceType, L"modem"), 0); // the service's RASDT_Modem
    EXPECT_EQ(std::wstring(r.szDeviceName), L"\u041C\u043E\u0434\u0435\u043C ZTE");
    EXPECT_EQ(std::wstring(r.szLocalPhoneNumber), L"*99***1#");
    EXPECT_EQ(r.dwfOptions, DWORD{RASEO_IpHeaderCompression | RASEO_RemoteDefaultGateway | RASEO_DisableLcpExtensions |
                                  RASEO_ModemLights | RASEO_SwCompression | RASEO_ShowDialingProgress});
    EXPECT_EQ(r.dwfOptions2, DWORD{RASEO2_SecureFileAndPrint | RASEO2_SecureClientForMSNet |
                                   RASEO2_DontNegotiateMultilink | RASEO2_ReconnectIfDropped});
    EXPECT_EQ(r.dwFramingProtocol, DWORD{RASFP_Ppp});
    EXPECT_EQ(r.dwfNetProtocols, DWORD{RASNP_Ip});
    EXPECT_EQ(r.dwType, DWORD{RASET_Phone});
    EXPECT_EQ(r.dwEncryptionType, DWORD{ET_Optional});
    EXPECT_EQ(r.dwDialMode, DWORD{RASEDM_DialAll});
    EXPECT_EQ(r.dwIdleDisconnectSeconds, 0xFFFFFFFFu);
    EXPECT_EQ(ip(r.ipaddr), "0.0.0.0");
}

TEST(RasEntry, TextsAreCutToTheirFieldsAndBadAddressesReadAsAny) {
    DialEntry e;
    // Fifty digits are more than the field holds. The result must be exactly RAS_MaxAreaCode
    // digits: the text is cut to fit rather than rejected or run past the array.
    e.areaCode = std::string(50, '9');
    EXPECT_EQ(std::wstring(rasEntryOf(e).szAreaCode), std::wstring(RAS_MaxAreaCode, L'9'));
    const std::pair<const char*, const char*> addresses[] = {
        {"192.168.1.254", "192.168.1.254"}, {"0.0.0.0", "0.0.0.0"}, {"256.1.1.1", "0.0.0.0"},
        {"1.2.3", "0.0.0.0"},  {"1.2.3.4.5", "0.0.0.0"}, {"1.2.3.4 ", "0.0.0.0"}, {"", "0.0.0.0"},
        {"1..3.4", "0.0.0.0"}, {"0001.2.3.4", "0.0.0.0"}};
    for (const auto& [given, read] : addresses) EXPECT_EQ(ip(ipAddressOf(given)), read) << given;
}

// The service's counters have 32 bits; the totals go on past 4 GiB.
TEST(RasEntry, CountersAreFollowedPastTheirWrap) {
    // A reading below the total's low 32 bits counts as one wrap. For example, total 0xFFFFFF00
    // with reading 0x10 gives 4 GiB + 0x10. Total 3*4 GiB + 7 with reading 5 gives 4*4 GiB + 5,
    // and an equal reading (500, 500) leaves the total as it is.
    constexpr std::uint64_t k4G = std::uint64_t{1} << 32;
    const struct {
        std::uint64_t total;
        std::uint32_t reading;
        std::uint64_t followed;
    } cases[] = {{0, 0, 0},           {0, 500, 500},           {500, 500, 500},
                 {0xFFFFFF00u, 0x10, k4G + 0x10}, {k4G + 0x10, 0x20, k4G + 0x20}, {3 * k4G + 7, 5, 4 * k4G + 5}};
    for (const auto& c : cases) EXPECT_EQ(followCounter(c.total, c.reading), c.followed) << c.total << " " << c.reading;
}

// What Wine's dial-up service answers: no connections. Its status query answers any handle
// with state 0, so only handle 0, which never reaches the service, has no state here.
TEST(RasDialUp, TheServiceAnswersWithNoConnections) {
    // The vector starts with three records and must come back empty, so enumerateConnections
    // resizes it to the count the service reports rather than keeping stale slots.
    RasDialUp dialup;
    std::vector<ConnectionRecord> connections(3);
    dialup.enumerateConnections(connections, 8);
    EXPECT_TRUE(connections.empty());
    EXPECT_EQ(dialup.connectionState(0), kConnectionNoState);
    // Each of these calls on an unknown handle must return without failing the test or ending the
    // process.
    dialup.hangUp(0x1234);
    dialup.statistics().bind(0x1234);
    dialup.statistics().refresh(); // a failed read keeps the totals
    dialup.statistics().reset();   // Wine would end the process if the counters were cleared
    // Binding again after reset must still show zero totals, since the failed reads before never
    // added anything.
    dialup.statistics().bind(0x1234);
    EXPECT_EQ(dialup.statistics().totalSent(), 0u);
    EXPECT_EQ(dialup.statistics().totalReceived(), 0u);
}

// Wine's service refuses every dial and gives no handle: none is left from before.
TEST(RasDialUp, ARefusedDialLeavesNoHandle) {
    RasDialUp dialup;
    DialRequest request;
    request.entryName = "3G Modem";
    request.password = "secret";
    // The handle starts at 77 so the test shows that a refused dial overwrites it with 0 instead
    // of leaving the old value.
    ConnectionHandle handle = 77;
    EXPECT_NE(dialup.dial(dialup.userPhonebook(), request, handle, [](std::uint32_t) {}), 0u);
    EXPECT_EQ(handle, 0u);
    // Nor a record of it, however many dials are refused.
    for (int i = 0; i < 3; ++i) dialup.dial(dialup.userPhonebook(), request, handle, [](std::uint32_t) {});
    EXPECT_EQ(dialup.dialRecords(), 0u);
}

TEST(RasDialUp, ThePhonebookIsTheUsersAndTakesExtraValues) {
    RasDialUp dialup;
    const std::string phonebook = dialup.userPhonebook();
    EXPECT_THAT(phonebook, ::testing::EndsWith("\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk"));
    wchar_t appData[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
    // rfind with position 0 is a starts-with test: the phone book path must lie under the user's
    // APPDATA folder.
    EXPECT_EQ(phonebook.rfind(ansiFromWide(appData), 0), 0u);

    // A phone book of the test's own, with an entry the service would have written.
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"korvelin_test.pbk";
    // Deleting the file first keeps a file left by an earlier run from changing what the reads
    // below find.
    DeleteFileW(file.c_str());
    // The Device value written beforehand is read back at the end, which shows that
    // writePhonebookValue adds ConnectBPS without dropping the section's other values.
    WritePrivateProfileStringW(L"3G Modem", L"Device", L"modem", file.c_str());
    EXPECT_TRUE(dialup.writePhonebookValue(ansiFromWide(file), "3G Modem", "ConnectBPS", "3600000"));
    wchar_t value[32] = {};
    GetPrivateProfileStringW(L"3G Modem", L"ConnectBPS", L"", value, 32, file.c_str());
    EXPECT_EQ(std::wstring(value), L"3600000");
    GetPrivateProfileStringW(L"3G Modem", L"Device", L"", value, 32, file.c_str());
    EXPECT_EQ(std::wstring(value), L"modem");
    DeleteFileW(file.c_str());
    // An empty phone book path must be refused with false rather than written anywhere.
    EXPECT_FALSE(dialup.writePhonebookValue("", "3G Modem", "ConnectBPS", "3600000"));
}

} // namespace
} // namespace korvelin::win32
