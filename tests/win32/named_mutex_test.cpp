/*
 * Checks that a named mutex lock has one holder at a time across processes. The test starts its
 * own executable again, filtered to the probe test, and passes the mutex name in an environment
 * variable. The probe tries the lock and reports the outcome through its exit code. Once the first
 * holder's scope ends, the name can be taken again.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win32/named_mutex.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

constexpr const char* kProbeVariable = "KORVELIN_MUTEX_PROBE";
constexpr int kAcquired = 10;
constexpr int kRefused = 20;

// Another process asking for the lock: this test program again, running only the probe below.
int acquireInAnotherProcess(const std::string& name) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=NamedMutexProbe.*";
    // The variable is set only around CreateProcessW, so the child inherits it while this
    // process's own probe test still skips.
    SetEnvironmentVariableW(L"KORVELIN_MUTEX_PROBE", wideFromAnsi(name).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"KORVELIN_MUTEX_PROBE", nullptr);
    // A child that could not start gives -1, which matches neither exit code.
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

TEST(NamedMutexProbe, AcquireAndReport) {
    const char* name = std::getenv(kProbeVariable);
    if (!name) GTEST_SKIP() << "run by NamedMutex tests in a second process";
    NamedMutexLock lock;
    // Ending the process here makes the exit code carry the result, before gtest reports anything.
    ExitProcess(lock.acquire(name) ? kAcquired : kRefused);
}

TEST(NamedMutex, OneHolderAtATimeAcrossProcessesAndFreedWithItsHolder) {
    const std::string name = "Application.ExeName";
    {
        NamedMutexLock first;
        ASSERT_TRUE(first.acquire(name));
        EXPECT_EQ(acquireInAnotherProcess(name), kRefused);
        EXPECT_FALSE(NamedMutexLock().acquire(name)); // a second lock in this process too
        EXPECT_EQ(acquireInAnotherProcess("another name"), kAcquired);
    }
    // The first lock was destroyed at the closing brace, so another process now gets the name.
    EXPECT_EQ(acquireInAnotherProcess(name), kAcquired);
    // The other process ended: its mutex went with it.
    NamedMutexLock again;
    EXPECT_TRUE(again.acquire(name));
}

} // namespace
} // namespace korvelin::win32
