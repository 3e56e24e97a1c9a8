#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/win32/win32_locale.h"

namespace korvelin::win32 {
namespace {

// The user's own choices in Region (what SetLocaleInfo stores) are what the program reads,
// not the locale's defaults; each is put back afterwards, the prefix outlives the run.
class Win32LocaleTest : public ::testing::Test {
protected:
    void set(LCTYPE type, const wchar_t* value) {
        wchar_t old[80] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, type, old, 80);
        saved_.push_back({type, old});
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value));
    }
    void TearDown() override {
        for (const auto& [type, value] : saved_) SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value.c_str());
    }

private:
    std::vector<std::pair<LCTYPE, std::wstring>> saved_;
};

TEST_F(Win32LocaleTest, TheUsersChoicesAreRead) {
    Win32Locale locale;
    set(LOCALE_SDECIMAL, L",");
    set(LOCALE_STIMEFORMAT, L"h:mm:ss tt");
    EXPECT_EQ(locale.decimalSeparator(), ",");
    EXPECT_EQ(locale.longTimeFormat(), "h:mm:ss tt");
    set(LOCALE_SDECIMAL, L".");
    set(LOCALE_STIMEFORMAT, L"HH:mm:ss");
    EXPECT_EQ(locale.decimalSeparator(), ".");
    EXPECT_EQ(locale.longTimeFormat(), "HH:mm:ss");
}

// The country as its telephone code: whatever region the prefix has, a number above 0.
TEST_F(Win32LocaleTest, CountryIsATelephoneCode) {
    wchar_t expected[16] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, expected, 16), 0);
    EXPECT_GT(Win32Locale().defaultCountryCode(), 0u);
    EXPECT_EQ(std::to_wstring(Win32Locale().defaultCountryCode()), expected);
}

} // namespace
} // namespace korvelin::win32
