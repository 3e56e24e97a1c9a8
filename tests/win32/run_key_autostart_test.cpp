#include <gtest/gtest.h>

#include <windows.h>

#include "app/autostart.h"
#include "app/registry_access.h"
#include "app/text.h"
#include "platform/win32/run_key_autostart.h"
#include "platform/win32/win32_registry.h"

namespace korvelin::win32 {
namespace {

constexpr const char* kName = "KorvelinTest";

class RunKeyAutostartTest : public ::testing::Test {
protected:
    void SetUp() override { removeEverywhere(); }
    void TearDown() override { removeEverywhere(); }
    void removeEverywhere() {
        for (auto root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
            if (auto key = registry.openKey(root, kRunKeyPath, kKeyReadWrite, false)) key->deleteValue(kName);
    }

    Win32Registry registry;
    RunKeyAutostart autostart{registry};
};

// The user's Run value holds the quoted path, as Windows reads it: a path with spaces must
// not start another program at its first space.
TEST_F(RunKeyAutostartTest, OnWritesTheQuotedPathInTheUsersRunKeyAndOffRemovesIt) {
    const std::string path = ansi("C:\\Program Files\\Корвелин\\korvelin.exe");
    AddAutostartValue(&autostart, kName, path);
    EXPECT_TRUE(AutostartValueExists(&autostart, kName));

    wchar_t stored[MAX_PATH];
    DWORD size = sizeof stored;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"KorvelinTest",
                           RRF_RT_REG_SZ, nullptr, stored, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(stored, L"\"C:\\Program Files\\\u041A\u043E\u0440\u0432\u0435\u043B\u0438\u043D\\korvelin.exe\"");

    DeleteAutostartValue(&autostart, kName);
    EXPECT_FALSE(AutostartValueExists(&autostart, kName));
    DeleteAutostartValue(&autostart, kName); // absent: nothing
}

// Windows runs a machine-wide value too, so the switch shows it as on, and switching it off
// removes that one where it may (Wine's user may write the machine's keys).
TEST_F(RunKeyAutostartTest, AValueInTheMachineWideRunKeyCountsAsOnAndOffRemovesIt) {
    auto machine = registry.openKey(RegistryRoot::LocalMachine, kRunKeyPath, kKeyReadWrite, true);
    ASSERT_NE(machine, nullptr);
    writeTextValue(machine.get(), kName, "C:\\old\\korvelin.exe");
    EXPECT_TRUE(autostart.exists(kName));
    DeleteAutostartValue(&autostart, kName);
    EXPECT_FALSE(autostart.exists(kName));
}

TEST_F(RunKeyAutostartTest, TheExecutablePathIsThisProgramsFullPath) {
    const std::string path = autostart.executablePath();
    EXPECT_EQ(path.substr(1, 2), ":\\");
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    EXPECT_EQ(path.find('"'), std::string::npos);
}

} // namespace
} // namespace korvelin::win32
