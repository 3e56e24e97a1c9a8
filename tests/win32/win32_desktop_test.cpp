#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include "app/text.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_message_loop.h"
#include "tests/win32/pump.h"

namespace korvelin::win32 {
namespace {

// The box is found by its title among this thread's windows, read and closed by a timer: the
// box's own loop must keep the timers running for that to happen at all.
TEST(Win32Desktop, ErrorBoxShowsTheCyrillicTextAndKeepsTimersRunning) {
    Win32MessageLoop loop;
    Win32Desktop desktop;
    const std::wstring title = L"\u041E\u0448\u0438\u0431\u043A\u0430"; // "Ошибка"
    std::wstring shownText;
    int ticks = 0;
    const auto timer = loop.createTimer([&] {
        ++ticks;
        const HWND box = FindWindowW(L"#32770", title.c_str());
        if (!box) return;
        wchar_t text[64] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 64); // the box's message label
        shownText = text;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    timer->start(20);
    desktop.showErrorBox(ansi("Ошибка"), ansi("Порт не найден"));
    EXPECT_EQ(shownText, L"\u041F\u043E\u0440\u0442 \u043D\u0435 \u043D\u0430\u0439\u0434\u0435\u043D");
    EXPECT_GE(ticks, 1);
}

// Windows refuses a combination another window holds; the hotkey then stays with its holder,
// and the others of the refused desktop are not affected.
TEST(Win32Desktop, HotKeysAreRefusedWhileAnotherHoldsThemAndFreedByUnregistering) {
    Win32Desktop holder;
    Win32Desktop other;
    ASSERT_TRUE(holder.registerHotKey(1, Desktop::kAlt, '1', [] {}));
    EXPECT_FALSE(other.registerHotKey(1, Desktop::kAlt, '1', [] {}));
    EXPECT_TRUE(other.registerHotKey(2, Desktop::kAlt, '2', [] {}));
    EXPECT_FALSE(other.registerHotKey(3, Desktop::kAlt, '!', [] {})); // neither letter nor digit
    holder.unregisterHotKey(1);
    holder.unregisterHotKey(7); // never registered: nothing
    EXPECT_TRUE(other.registerHotKey(1, Desktop::kAlt, '1', [] {}));
}

// A key press reaches the hotkey's handler as WM_HOTKEY, only while the thread pumps messages.
TEST(Win32Desktop, PressedHotKeyRunsItsHandlerWhenMessagesArePumped) {
    Win32MessageLoop loop;
    Win32Desktop desktop;
    std::vector<int> pressed;
    ASSERT_TRUE(desktop.registerHotKey(4, Desktop::kAlt, 'K', [&] { pressed.push_back(4); }));
    ASSERT_TRUE(desktop.registerHotKey(5, Desktop::kAlt, '5', [&] { pressed.push_back(5); }));
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_MENU, 'K', 'K', VK_MENU};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(pumpUntil(loop, [&] { return !pressed.empty(); }));
    EXPECT_THAT(pressed, ::testing::ElementsAre(4));
}

// Only an end that Windows carries out runs the handler (a cancelled one does not); a request
// to close the program's hidden window (taskkill) asks the program to end and keeps the window.
TEST(Win32Desktop, SessionEndAndCloseRequestReachTheHandler) {
    Win32Desktop desktop;
    int ends = 0;
    desktop.setSessionEndHandler([&] { ++ends; });
    EXPECT_EQ(SendMessageW(desktop.window(), WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(ends, 0);
    SendMessageW(desktop.window(), WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(ends, 0);
    SendMessageW(desktop.window(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(ends, 1);
    SendMessageW(desktop.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(IsWindow(desktop.window()));
}

HWND makeWindow(HWND owner = nullptr, DWORD exStyle = 0) {
    const HWND w = CreateWindowExW(exStyle, L"STATIC", L"test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, owner, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOWNA);
    return w;
}

// The entry goes by giving the program's visible windows the hidden owner, and comes back by
// taking it away again; a window with an owner of its own keeps it either way, and a tool
// window, which has no entry, is left alone.
TEST(Win32Desktop, TaskbarEntryGoesWithAnOwnerAndComesBack) {
    Win32Desktop desktop;
    const HWND main = makeWindow();
    const HWND dialog = makeWindow(main);
    const HWND tool = makeWindow(nullptr, WS_EX_TOOLWINDOW);
    const HWND hidden = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    desktop.hideTaskbarEntry();
    EXPECT_EQ(GetWindow(main, GW_OWNER), desktop.window());
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
    EXPECT_EQ(GetWindow(hidden, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindow(tool, GW_OWNER), nullptr);
    desktop.showTaskbarEntry();
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
    DestroyWindow(tool);
    DestroyWindow(hidden);
    DestroyWindow(main);
}

// The desktop going first leaves the program's windows alive: Windows would destroy them with
// their owner.
TEST(Win32Desktop, WindowsOutliveTheDesktopThatHidTheirEntry) {
    const HWND main = makeWindow();
    {
        Win32Desktop desktop;
        desktop.hideTaskbarEntry();
    }
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
    DestroyWindow(main);
}

// Drawing the same outline twice leaves the screen as it was.
TEST(Win32Desktop, ScreenAndOutlines) {
    Win32Desktop desktop;
    const std::vector<ScreenRect> areas = desktop.screenAreas();
    ASSERT_FALSE(areas.empty());
    EXPECT_LE(areas.front().right, desktop.screenWidth());
    EXPECT_GT(desktop.screenPixelsPerInch(), 0);

    // Pixels of the outline's top edge that differ from what the screen had.
    const HDC screen = GetDC(nullptr);
    std::vector<COLORREF> before;
    for (int x = 10; x < 50; ++x) before.push_back(GetPixel(screen, x, 10));
    const auto changed = [&] {
        int count = 0;
        for (int x = 10; x < 50; ++x) count += GetPixel(screen, x, 10) != before[static_cast<std::size_t>(x - 10)];
        return count;
    };
    const auto drawing = desktop.screenDrawing();
    ASSERT_NE(drawing, nullptr);
    drawing->drawFocusRect({10, 10, 50, 50});
    EXPECT_GT(changed(), 0);
    drawing->drawFocusRect({10, 10, 50, 50});
    EXPECT_EQ(changed(), 0);
    ReleaseDC(nullptr, screen);
}

} // namespace
} // namespace korvelin::win32
