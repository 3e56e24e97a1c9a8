#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/qt/keychain_secret_store.h"

namespace korvelin {
namespace {

// Runs this test program again with `filter` and the environment `assignments` before it;
// answers whether that run passed, with its output.
bool runChild(const std::string& assignments, const std::string& filter, std::string& log) {
    char pattern[] = "/tmp/korvelin-child-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = std::system(("env " + assignments + " " + self + " --gtest_filter=" + filter + " >" + folder +
                                    "/log 2>&1")
                                       .c_str());
    std::ifstream logFile(folder + "/log");
    log.assign(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    return status == 0 && log.find("[  PASSED  ] 1 test") != std::string::npos;
}

// The store asks Qt's event loop for its answer: with no application object it says the service
// is unavailable instead of waiting on a loop that cannot run. The test runs in a child process,
// which makes no application object.
TEST(KeychainSecretStore, WithoutAnApplicationObjectTheServiceIsUnavailable) {
    if (!std::getenv("KORVELIN_NO_APPLICATION")) {
        std::string log;
        EXPECT_TRUE(runChild("KORVELIN_NO_APPLICATION=1",
                             "KeychainSecretStore.WithoutAnApplicationObjectTheServiceIsUnavailable", log))
            << log;
        return;
    }
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    KeychainSecretStore store;
    std::string secret;
    EXPECT_EQ(store.read("Password", secret), SecretStatus::Unavailable);
}

// No session bus answers here, so no secret service can: every call must come back, and
// say so, instead of hanging the start-up or the exit.
TEST(KeychainSecretStore, WithoutASecretServiceEveryCallReturnsUnavailable) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvelin-test-bus", 1);
    static int argc = 1;
    static char name[] = "korvelin_integration_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv); // lives until the process ends

    KeychainSecretStore store(QStringLiteral("Korvelin"), 2000);
    std::string secret = "untouched";
    EXPECT_EQ(store.read("Password", secret), SecretStatus::Unavailable);
    EXPECT_EQ(secret, "untouched");
    EXPECT_EQ(store.write("Password", "x"), SecretStatus::Unavailable);
    EXPECT_EQ(store.remove("Password"), SecretStatus::Unavailable);
}

// A real secret service: a private session bus with gnome-keyring, unlocked with a test
// password, in a child process of this test program (the bus is chosen once per process).
TEST(KeychainSecretStore, KeepsThePasswordInARealSecretService) {
    if (std::getenv("KORVELIN_KEYRING_CHILD")) {
        static int argc = 1;
        static char name[] = "korvelin_integration_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        KeychainSecretStore store(QStringLiteral("Korvelin"), 20000);
        std::string secret;
        EXPECT_EQ(store.read("Password", secret), SecretStatus::NotFound);
        EXPECT_EQ(store.write("Password", "\xEF\xE0\xF0\xEE\xEB\xFC"), SecretStatus::Ok); // "пароль"
        EXPECT_EQ(store.read("Password", secret), SecretStatus::Ok);
        EXPECT_EQ(secret, "\xEF\xE0\xF0\xEE\xEB\xFC");
        EXPECT_EQ(store.remove("Password"), SecretStatus::Ok);
        EXPECT_EQ(store.read("Password", secret), SecretStatus::NotFound);
        return;
    }
    if (std::system("command -v gnome-keyring-daemon >/dev/null && command -v dbus-run-session >/dev/null") != 0) {
        // CI installs every tool: a missing one there is a fault of the set-up, not a skip.
        if (std::getenv("CI")) FAIL() << "gnome-keyring or dbus-run-session is not installed";
        GTEST_SKIP() << "gnome-keyring or dbus-run-session is not installed";
    }
    char pattern[] = "/tmp/korvelin-keyring-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    // A keyring of its own: with the desktop's runtime folder the unlock would go to the
    // user's running keyring.
    const std::string runtime = home + "/run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "env HOME=" + home + " XDG_DATA_HOME=" + home + "/data XDG_CONFIG_HOME=" + home + "/config" +
        " XDG_RUNTIME_DIR=" + runtime +
        " KORVELIN_KEYRING_CHILD=1 timeout 120 dbus-run-session -- sh -c '"
        "echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec " + self +
        " --gtest_filter=KeychainSecretStore.KeepsThePasswordInARealSecretService' >" + home + "/log 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream logFile(home + "/log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("[       OK ] KeychainSecretStore.KeepsThePasswordInARealSecretService"), std::string::npos) << log;
    std::filesystem::remove_all(home);
}

} // namespace
} // namespace korvelin
