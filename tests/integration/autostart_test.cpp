/*
 * Exercises XdgAutostart in a fresh temporary folder. add writes korvelin.desktop with a quoted
 * Exec line and remove deletes it. exists ignores an entry turned off by Hidden or
 * X-GNOME-Autostart-enabled, whatever its spacing or line endings. The static helpers turn the
 * running binary's link into a path and a path into an Exec argument, or refuse it.
 */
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
        // mkdtemp replaces XXXXXX with a unique name and creates the folder.
        return std::string(::mkdtemp(pattern));
    }();
    std::string folder = root + "/autostart"; // made by the first entry
    XdgAutostart autostart{folder};
    // Removes the whole tree, including any entry a test has left behind.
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
    // executablePath resolves to the same target as /proc/self/exe.
    EXPECT_EQ(exe, fs::read_symlink("/proc/self/exe").string());

    ASSERT_TRUE(autostart.add("Korvelin", exe));
    EXPECT_TRUE(autostart.exists("Korvelin"));
    // The entry starts with these exact lines, and the path is quoted in Exec.
    EXPECT_THAT(entry(), HasSubstr("[Desktop Entry]\nType=Application\nName=Korvelin\nExec=\"" + exe + "\"\n"));

    autostart.remove("Korvelin");
    EXPECT_FALSE(autostart.exists("Korvelin"));
    // Removing the only entry leaves the folder in place but empty.
    EXPECT_TRUE(fs::is_empty(folder));
    autostart.remove("Korvelin"); // absent: nothing happens
}

TEST_F(AutostartFolder, AnEntrySwitchedOffOnTheDesktopDoesNotCount) {
    // Each variant overwrites the same file; spaces around '=' and a trailing \r still read as
    // switched off.
    for (const char* off : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n", "Hidden = true\n",
                            "Hidden=true\r\n", "X-GNOME-Autostart-enabled =false \r\n"}) {
        fs::create_directories(folder);
        std::ofstream(folder + "/korvelin.desktop") << "[Desktop Entry]\nType=Application\nExec=/x\n" << off;
        EXPECT_FALSE(autostart.exists("Korvelin")) << off;
    }
    std::ofstream(folder + "/korvelin.desktop") << "[Desktop Entry]\r\nExec=/x\r\nHidden = true\r\n";
    EXPECT_FALSE(autostart.exists("Korvelin"));
    // The same spacing and line endings with Hidden = false leave the entry counting.
    std::ofstream(folder + "/korvelin.desktop") << "[Desktop Entry]\r\nExec=/x\r\nHidden = false\r\n";
    EXPECT_TRUE(autostart.exists("Korvelin"));
}

// A package upgrade that replaces the running binary leaves /proc/self/exe reading
// "<path> (deleted)"; the entry must name the new file at <path>.
TEST_F(AutostartFolder, TheExecutableReplacedByAnUpgradeIsFoundAtItsPath) {
    const std::string exe = root + "/korvelin";
    // A real file at exe lets the " (deleted)" suffix be stripped; "gone" has no file behind it,
    // so its text stays whole.
    std::ofstream(exe) << "new";
    struct Case {
        std::string link, path;
    } cases[] = {
        {exe + " (deleted)", exe},
        {root + "/gone (deleted)", root + "/gone (deleted)"}, // nothing there: left as it reads
        {exe, exe},
    };
    for (const auto& c : cases) EXPECT_EQ(XdgAutostart::executableFromLink(c.link), c.path) << c.link;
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
    // With a folder that does not exist, add refuses both a relative executable and a name that
    // climbs out with "..".
    XdgAutostart autostart("/nonexistent-korvelin-test");
    EXPECT_FALSE(autostart.add("Korvelin", "relative/korvelin"));
    EXPECT_FALSE(autostart.add("../evil", "/usr/bin/korvelin"));
}

} // namespace
} // namespace korvelin
