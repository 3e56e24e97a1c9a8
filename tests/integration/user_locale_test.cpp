#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/user_locale.h"
#include "tests/integration/temp_tree.h"

namespace korvelin {
namespace {

using test_support::TempTree;

// Sets the environment variables for one test and puts back what was there.
class ScopedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? ::setenv(it->first, it->second->c_str(), 1) : ::unsetenv(it->first);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(UserLocale, ReadsTheSeparatorAndCountryOfTheLocaleTheEnvironmentNames) {
    // A Russian locale compiled into a private folder, so that the machine needs none installed.
    TempTree tree;
    const std::string command = "localedef -i ru_RU -f UTF-8 " + (tree / "ru_RU.UTF-8").string() + " 2>/dev/null";
    // localedef also ends with 1 for mere warnings; what counts is the compiled locale.
    (void)std::system(command.c_str());
    ASSERT_TRUE(std::filesystem::exists(tree / "ru_RU.UTF-8" / "LC_NUMERIC")) << "localedef (package locales)";
    ScopedEnvironment environment;
    environment.set("LOCPATH", tree.root().string());
    environment.set("LC_ALL", "ru_RU.UTF-8");
    const UserLocale russian;
    EXPECT_EQ(russian.decimalSeparator(), ",");
    EXPECT_EQ(russian.defaultCountryCode(), 7u);
    EXPECT_EQ(russian.longTimeFormat(), "HH:mm:ss");

    environment.set("LC_ALL", "C");
    const UserLocale plain;
    EXPECT_EQ(plain.decimalSeparator(), ".");
    EXPECT_EQ(plain.defaultCountryCode(), 0u);
    EXPECT_EQ(plain.longTimeFormat(), "HH:mm:ss");

    // A locale that does not exist leaves the thread's.
    environment.set("LC_ALL", "xx_XX.UTF-8");
    EXPECT_EQ(UserLocale().decimalSeparator(), ".");
}

TEST(UserLocale, TheTimeFormatAsATimePicture) {
    struct Case {
        const char* strftime;
        const char* picture;
    } cases[] = {
        {"%H:%M:%S", "HH:mm:ss"},       {"%T", "HH:mm:ss"},          {"%r", "hh:mm:ss tt"},
        {"%I:%M:%S %p", "hh:mm:ss tt"}, {"%l:%M %P", "h:mm tt"},     {"%k.%M", "H.mm"},
        {"%OH:%OM:%OS", "HH:mm:ss"},    {"%H:%M:%S %Z", "HH:mm:ss"}, {"%Hh%M", "HH'h'mm"},
        {"%H'%M", "HH''''mm"},          {"%%%H", "%HH"},             {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(timePictureOf(c.strftime), c.picture) << c.strftime;
}

} // namespace
} // namespace korvelin
