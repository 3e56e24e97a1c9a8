#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/linux/xdg_autostart.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct AutostartFolder : ::testing::Test {
    std::string root = [] {
        char pattern[] = "/tmp/korvelin-autostart-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    std::string folder = root + "/autostart"; // made by the first entry
    XdgAutostart autostart{folder};
    ~AutostartFolder() override { fs::remove_all(root); }

    std::string entry() const {
        std::ifstream in(folder + "/korvelin.desktop");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(AutostartFolder, TheEntryRunsTheExecutableAndGoesAwayAgain) {
    EXPECT_FALSE(autostart.exists("Korvelin"));
    const std::string exe = autostart.executablePath();
    EXPECT_EQ(exe, fs::read_symlink("/proc/self/exe").string());

    ASSERT_TRUE(autostart.add("Korvelin", exe));
    EXPECT_TRUE(autostart.exists("Korvelin"));
    EXPECT_THAT(entry(), HasSubstr("[Desktop Entry]\nType=Application\nName=Korvelin\nExec=\"" + exe + "\"\n"));

    autostart.remove("Korvelin");
    EXPECT_FALSE(autostart.exists("Korvelin"));
    EXPECT_TRUE(fs::is_empty(folder));
    autostart.remove("Korvelin"); // absent: nothing happens
}

TEST_F(AutostartFolder, AnEntrySwitchedOffOnTheDesktopDoesNotCount) {
    for (const char* off : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        fs::create_directories(folder);
        std::ofstream(folder + "/korvelin.desktop") << "[Desktop Entry]\nType=Application\nExec=/x\n" << off;
        EXPECT_FALSE(autostart.exists("Korvelin")) << off;
    }
}

TEST(XdgAutostart, TheExecutablePathIsQuotedOrRefused) {
    struct Case {
        const char* path;
        const char* exec; // nullptr: refused
    } cases[] = {
        {"/usr/bin/korvelin", R"("/usr/bin/korvelin")"},
        {"/opt/My Apps/korvelin", R"("/opt/My Apps/korvelin")"},
        {"/opt/Программы/korvelin", R"("/opt/Программы/korvelin")"},
        // ", `, $ and \ are escaped inside the quotes, % is doubled, then the file's string
        // rules double every backslash.
        {"/opt/a\"b`c$d\\e%f", R"("/opt/a\\"b\\`c\\$d\\\\e%%f")"},
        {"relative/korvelin", nullptr},
        {"", nullptr},
        {"/opt/a\nExec=/bin/evil", nullptr},
        {"/opt/tab\there", nullptr},
        {"/opt/\xFF\xFE", nullptr},
    };
    for (const auto& c : cases) {
        const auto exec = XdgAutostart::execArgument(c.path);
        if (c.exec) {
            EXPECT_EQ(exec, std::optional<std::string>(c.exec)) << c.path;
        } else {
            EXPECT_EQ(exec, std::nullopt) << c.path;
        }
    }
    XdgAutostart autostart("/nonexistent-korvelin-test");
    EXPECT_FALSE(autostart.add("Korvelin", "relative/korvelin"));
    EXPECT_FALSE(autostart.add("../evil", "/usr/bin/korvelin"));
}

} // namespace
} // namespace korvelin
