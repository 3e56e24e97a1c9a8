#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "app/dispatch.h"
#include "app/registry_access.h"
#include "app/settings_store.h"
#include "app/text.h"
#include "platform/win32/win32_registry.h"

namespace korvelin::win32 {
namespace {

using ::testing::ElementsAre;

constexpr auto kUser = RegistryRoot::CurrentUser;
constexpr const char* kTestKey = "Software\\KorvelinTests";

// Every test starts and ends with no test key: the Wine prefix outlives the run.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { eraseKeyTree(registry, kUser, kTestKey); }
    void TearDown() override { eraseKeyTree(registry, kUser, kTestKey); }

    // What regedit would show: the value as the registry keeps it, read past our code.
    static std::wstring storedText(const wchar_t* key, const wchar_t* name) {
        wchar_t text[256];
        DWORD size = sizeof text;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return L"<missing>";
        return text;
    }

    Win32Registry registry;
};

TEST_F(Win32RegistryTest, KeysAreOpenedWithTheirRights) {
    const std::string path = std::string(kTestKey) + "\\StrKey";
    EXPECT_EQ(registry.openKey(kUser, path, kKeyRead, false), nullptr);
    auto created = registry.openKey(kUser, path, kKeyAllAccess, true);
    ASSERT_NE(created, nullptr);
    writeTextValue(created.get(), "USSD", "*100#");

    auto readOnly = registry.openKey(kUser, "software\\KORVELINTESTS\\strkey", kKeyRead, false); // names ignore case
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(readTextValue(*readOnly, "ussd"), "*100#");
    EXPECT_EQ(readOnly->setValue("USSD", {RegistryType::Sz, std::string("x\0", 2)}), RegistryStatus::AccessDenied);
    EXPECT_THROW(writeTextValue(readOnly.get(), "USSD", "*102#"), KorvelinError);
    EXPECT_EQ(readTextValue(*readOnly, "Missing"), std::nullopt);
    EXPECT_EQ(readOnly->deleteValue("Missing"), RegistryStatus::AccessDenied);
    EXPECT_EQ(created->deleteValue("Missing"), RegistryStatus::NotFound);
}

// Sets the key's access list from its text form; false when Windows refused it.
bool setKeyAccess(const wchar_t* key, const wchar_t* accessList) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(accessList, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    HKEY handle = nullptr;
    bool set = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, WRITE_DAC, &handle) == ERROR_SUCCESS;
    set = set && RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    if (handle) RegCloseKey(handle);
    LocalFree(descriptor);
    return set;
}

// A key the user may only read (as the machine's device classes are without elevation) is still
// opened when reading and writing are asked for: its values read, a write is refused.
TEST_F(Win32RegistryTest, AKeyTheUserMayOnlyReadIsOpenedForReading) {
    const std::string path = std::string(kTestKey) + "\\Class";
    writeTextValue(registry.openKey(kUser, path, kKeyAllAccess, true).get(), "DriverDesc", "ZTE NMEA Device");
    ASSERT_TRUE(setKeyAccess(L"Software\\KorvelinTests\\Class", L"D:P(A;;KR;;;WD)"));
    const auto key = registry.openKey(kUser, path, kKeyReadWrite, false);
    ASSERT_TRUE(setKeyAccess(L"Software\\KorvelinTests\\Class", L"D:P(A;;KA;;;WD)")); // erasable again
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(readTextValue(*key, "DriverDesc"), "ZTE NMEA Device");
    EXPECT_EQ(key->setValue("UserInit", {RegistryType::Sz, std::string("x\0", 2)}), RegistryStatus::AccessDenied);
}

// Each type comes back byte for byte; text is stored as the UTF-16 that regedit shows, and a
// type number the program does not know is kept as it is.
TEST_F(Win32RegistryTest, EveryTypeComesBackAndTextIsStoredAsUnicode) {
    auto key = registry.openKey(kUser, kTestKey, kKeyAllAccess, true);
    ASSERT_NE(key, nullptr);
    const std::string cyrillic = ansi("Девайс");
    const struct {
        const char* name;
        RegistryValue value;
    } cases[] = {
        {"Text", {RegistryType::Sz, cyrillic + '\0'}},
        {"Expand", {RegistryType::ExpandSz, std::string("%APPDATA%\\x\0", 12)}},
        {"Empty", {RegistryType::Sz, std::string(1, '\0')}},
        {"Bytes", {RegistryType::Binary, std::string("\x00\xFF\x10", 3)}},
        {"Number", {RegistryType::Dword, std::string("\x78\x56\x34\x12", 4)}},
        {"Qword", {static_cast<RegistryType>(11), std::string(8, '\x7F')}},
        {cyrillic.c_str(), {RegistryType::Sz, std::string("name\0", 5)}},
    };
    for (const auto& c : cases) ASSERT_EQ(key->setValue(c.name, c.value), RegistryStatus::Ok) << c.name;
    for (const auto& c : cases) {
        RegistryValue back;
        ASSERT_EQ(key->queryValue(c.name, back), RegistryStatus::Ok) << c.name;
        EXPECT_EQ(back, c.value) << c.name;
    }
    EXPECT_EQ(storedText(L"Software\\KorvelinTests", L"Text"), L"\u0414\u0435\u0432\u0430\u0439\u0441");
    EXPECT_EQ(storedText(L"Software\\KorvelinTests", L"\u0414\u0435\u0432\u0430\u0439\u0441"), L"name");
    DWORD number = 0;
    DWORD size = sizeof number;
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\KorvelinTests", L"Number", RRF_RT_REG_DWORD, nullptr, &number, &size);
    EXPECT_EQ(number, 0x12345678u);
}

TEST_F(Win32RegistryTest, SubkeysListInOneOrderAndTreesEraseDeepestFirst) {
    const std::string base = std::string(kTestKey) + "\\A";
    for (const char* sub : {"\\b", "\\C\\d", "\\a0", "\\B\\e"})
        ASSERT_NE(registry.openKey(kUser, base + sub, kKeyAllAccess, true), nullptr);
    auto a = registry.openKey(kUser, base, kKeyRead, false);
    ASSERT_NE(a, nullptr);
    EXPECT_THAT(subkeyNames(*a), ElementsAre("a0", "b", "C"));
    EXPECT_EQ(registry.deleteKey(kUser, base + "\\C"), RegistryStatus::AccessDenied); // it still has a subkey

    eraseKeyTree(registry, kUser, base);
    EXPECT_EQ(registry.openKey(kUser, base, kKeyRead, false), nullptr);
    RegistryValue v;
    EXPECT_EQ(a->queryValue("v", v), RegistryStatus::Failed); // a handle to a deleted key
    eraseKeyTree(registry, kUser, base);                       // nothing there: silent
}

// The program's own settings land where regedit shows them: HKCU\Software\Korvelin\StrKey.
TEST_F(Win32RegistryTest, TheSettingsStoreWritesTheUsersSoftwareKey) {
    eraseKeyTree(registry, kUser, kSettingsKeyPath);
    {
        SettingsStore settings(&registry, nullptr);
        settings.writeText(kSettingsSection, "Port", "COM3");
        settings.writeText(kSettingsSection, "Name", ansi("Мой модем"));
        const char bounds[4] = {1, 2, 3, 4};
        settings.writeBytes("Bounds", bounds, sizeof bounds);
    }
    EXPECT_EQ(storedText(L"Software\\Korvelin\\StrKey", L"Port"), L"COM3");
    EXPECT_EQ(storedText(L"Software\\Korvelin\\StrKey", L"Name"), L"\u041C\u043E\u0439 \u043C\u043E\u0434\u0435\u043C");

    SettingsStore again(&registry, nullptr);
    EXPECT_EQ(again.readText(kSettingsSection, "Name", ""), ansi("Мой модем"));
    char bounds[8] = {};
    EXPECT_EQ(again.readBytes("Bounds", bounds, sizeof bounds), 4u);
    EXPECT_EQ(std::string(bounds, 4), std::string("\1\2\3\4", 4));
    eraseKeyTree(registry, kUser, kSettingsKeyPath);
}

} // namespace
} // namespace korvelin::win32
