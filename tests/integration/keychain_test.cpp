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

TEST(KeychainSecretStore, WithoutAnApplicationObjectTheServiceIsUnavailable) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "another test made the application object";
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
    if (std::system("command -v gnome-keyring-daemon >/dev/null && command -v dbus-run-session >/dev/null") != 0)
        GTEST_SKIP() << "gnome-keyring or dbus-run-session is not installed";
    char pattern[] = "/tmp/korvelin-keyring-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "env HOME=" + home + " XDG_DATA_HOME=" + home + "/data XDG_CONFIG_HOME=" + home + "/config" +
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
