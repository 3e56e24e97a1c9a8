/*
 * Tests the ports folder: where it lies according to XDG_CONFIG_HOME and HOME, how port names are
 * linked to device paths as symlinks inside it, and which names are accepted. ScopedEnv sets or
 * unsets one variable for a scope and puts the old value back at its end, so each test leaves the
 * process environment as it found it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/linux/files.h"
#include "platform/linux/ports_folder.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (nullptr: unsets it) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied at once, since the string getenv points to can be replaced by
        // the setenv or unsetenv that follows.
        if (const char* old = std::getenv(name)) saved_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // No saved value means the variable was unset at construction, so it is unset again.
    ~ScopedEnv() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PortsFolder, FollowsXdgConfigHome) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg");
        EXPECT_EQ(defaultPortsFolder(), "/tmp/cfg/korvelin/ports");
    }
    // The inner ScopedEnv has already restored the original value, so this one saves and later
    // restores that same value.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
    if (const char* home = std::getenv("HOME"); home && *home) {
        EXPECT_EQ(defaultPortsFolder(), std::string(home) + "/.config/korvelin/ports");
    }
    // A relative HOME is no home either: the folder is where the other settings files go.
    ScopedEnv home("HOME", "relative-home");
    // With both variables unusable, the folder still falls under the same base that
    // xdgConfigHome() gives the other settings.
    EXPECT_EQ(defaultPortsFolder(), xdgConfigHome() + "/korvelin/ports");
    EXPECT_EQ(defaultPortsFolder().front(), '/');
}

TEST(PortsFolder, LinksReplaceOnlySymlinksAndUnlinkOnlyTheirOwn) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/korvelin/ports"; // made on demand
    const std::string device = dir.path().toStdString() + "/ttyUSB1";
    std::ofstream(device).put('x');

    std::string error;
    // The first link points at a path that does not exist; linkPort still makes it, and the next
    // call replaces that dangling link.
    ASSERT_TRUE(linkPort(folder, "COM5", "/nowhere", &error)) << error;
    ASSERT_TRUE(linkPort(folder, "COM5", device, &error)) << error; // a symlink is replaced
    EXPECT_EQ(resolvePort(folder, "COM5"), device);
    // Port names resolve regardless of letter case.
    EXPECT_EQ(resolvePort(folder, "com5"), device);

    std::ofstream(folder + "/COM6").put('x');
    // A regular file under a port's name is never overwritten, and the error says why.
    EXPECT_FALSE(linkPort(folder, "COM6", device, &error));
    EXPECT_NE(error.find("not a symlink"), std::string::npos) << error;
    EXPECT_FALSE(fs::is_symlink(folder + "/COM6"));
    // A name with a path part is refused.
    EXPECT_FALSE(linkPort(folder, "../COM7", device, &error));

    unlinkPort(folder, "COM5", "/elsewhere"); // someone else's link now: kept
    EXPECT_TRUE(fs::is_symlink(folder + "/COM5"));
    // Given its own target, unlinkPort removes the link; symlink_status looks at the link itself,
    // not at what it points to.
    unlinkPort(folder, "COM5", device);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/COM5")));
}

TEST(PortsFolder, PortNames) {
    for (const char* good : {"COM1", "com12", "AT_port-2", "x.y"}) EXPECT_TRUE(isPortName(good)) << good;
    for (const char* bad : {"", ".", "..", ".hidden", "a/b", "../COM1", "COM 1", "COM\n1"})
        EXPECT_FALSE(isPortName(bad)) << bad;
    // Sixty-five characters is over the allowed length, even though each one is valid alone.
    EXPECT_FALSE(isPortName(std::string(65, 'C')));
}

} // namespace
} // namespace korvelin
