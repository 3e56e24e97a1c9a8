#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/text.h"
#include "platform/win32/tray_icon.h"
#include "platform/win32/win32_desktop.h"

namespace korvelin::win32 {
namespace {

// Wine's taskbar (explorer) holds the icons; without it there is nothing to show them in.
class Win32TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Win32Desktop().trayHostPresent()) GTEST_SKIP() << "no taskbar notification area";
    }
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512)) /* IDI_APPLICATION */;
};

TEST_F(Win32TrayIconTest, IconComesAndGoesAndCarriesTipAndBalloons) {
    Win32TrayIcon tray;
    tray.setIcon(icon);
    tray.setTip(ansi("Korvelin: нет сети"));
    EXPECT_FALSE(tray.shown());
    tray.setVisible(true);
    EXPECT_TRUE(tray.shown());
    tray.setVisible(true); // once only: a second add would be refused
    EXPECT_TRUE(tray.shown());
    tray.setTip(std::string(300, 'x')); // longer than the area holds: cut, not refused
    tray.showBalloon(ansi("SMS"), ansi("+7900\rПривет"), 5000);
    tray.showBalloon("", "", 0);
    // The area still knows the icon: a change to it is taken.
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof probe;
    probe.hWnd = tray.window();
    probe.uID = 1;
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &probe));
    tray.setVisible(false);
    EXPECT_FALSE(tray.shown());
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &probe));
}

// A restarted taskbar holds no icons: the visible one is put back, a hidden one is not.
TEST_F(Win32TrayIconTest, TaskbarRestartPutsTheVisibleIconBack) {
    Win32TrayIcon tray;
    tray.setIcon(icon);
    tray.setVisible(true);
    ASSERT_TRUE(tray.shown());
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = tray.window();
    gone.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &gone); // what a restart does to it
    SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(tray.shown());
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &gone));
    // A restart that left the icon in place (or a stray broadcast) does not lose it either.
    SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(tray.shown());

    tray.setVisible(false);
    SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_FALSE(tray.shown());
}

// The mouse messages the area sends for the icon, each to its handler.
TEST(Win32TrayIconMouse, MouseMessagesReachTheirHandlers) {
    Win32TrayIcon tray;
    std::vector<std::string> calls;
    tray.setHandlers({[&] { calls.push_back("click"); }, [&] { calls.push_back("double"); },
                      [&](POINT) { calls.push_back("right"); }});
    for (UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE})
        SendMessageW(tray.window(), Win32TrayIcon::kCallbackMessage, 1, mouse);
    EXPECT_THAT(calls, ::testing::ElementsAre("click", "double", "right"));
}

} // namespace
} // namespace korvelin::win32
