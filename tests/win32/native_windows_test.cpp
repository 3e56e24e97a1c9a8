#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "app/form1.h"
#include "app/text.h"
#include "platform/platform.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/form1_window.h"
#include "platform/win32/form2_window.h"
#include "platform/win32/win32_message_loop.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_serial_device.h"

namespace korvelin::win32 {
namespace {

// The native windows over a form whose services are only the loop and an unopened port: the
// tests drive the windows with the messages the controls send, and read the model back.
class NativeWindowsTest : public ::testing::Test {
protected:
    // What a click on a button or check box tells its parent.
    static void clickChild(HWND child) {
        SendMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                     reinterpret_cast<LPARAM>(child));
    }
    static bool shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

    Win32MessageLoop loop;
    Win32SerialDevice serial{loop};
    Platform platform{loop, serial};
    TForm1 form{platform};
    Form1Window window{form};
};

TEST_F(NativeWindowsTest, TheWindowMirrorsTheModelsTextsStatesAndSize) {
    form.Label2.setText(ansi("Билайн"));
    EXPECT_EQ(windowText(window.child("Label2")), ansi("Билайн"));
    EXPECT_EQ(windowText(window.child("Button1")), ansi("СТАРТ"));
    EXPECT_FALSE(IsWindowEnabled(window.child("Button1")));
    form.Button1.setEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(window.child("Button1")));
    EXPECT_FALSE(shown(window.child("Button3")));
    form.Button3.setVisible(true);
    EXPECT_TRUE(shown(window.child("Button3")));
    // The memo's lines, whatever their breaks, as a multi-line edit shows them.
    form.mmo1.setText("Manufacturer: ZTE\nModel: MF626\r\n");
    EXPECT_EQ(windowText(window.child("mmo1")), "Manufacturer: ZTE\r\nModel: MF626\r\n");

    const auto clientHeight = [&] {
        RECT client;
        GetClientRect(window.window(), &client);
        EXPECT_EQ(client.right, TForm1::kClientWidth);
        return client.bottom;
    };
    form.Form1.setClientHeight(TForm1::kCompactHeight);
    EXPECT_EQ(clientHeight(), TForm1::kCompactHeight);
    form.Form1.setClientHeight(TForm1::kExpandedHeight);
    EXPECT_EQ(clientHeight(), TForm1::kExpandedHeight);
    // A single border with the system menu and no other caption buttons; a full caption, not a
    // tool window's, so that the window can have a taskbar button.
    EXPECT_EQ(GetWindowLongW(window.window(), GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOPMOST);
    EXPECT_EQ(GetWindowLongW(window.window(), GWL_STYLE) & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              WS_CAPTION | WS_SYSMENU);
}

TEST_F(NativeWindowsTest, UserInputReachesTheModelThroughItsFiltersAndHandlers) {
    // The port field's key filter drops what is no COM name.
    HWND port = window.child("Edit8");
    for (wchar_t key : {L'x', L'C', L'Ж', L'3'}) SendMessageW(port, WM_CHAR, key, 0);
    EXPECT_EQ(form.Edit8.text(), "C3");
    EXPECT_EQ(windowText(port), "C3");

    // A check box changes only through the model, which runs its click handler.
    int clicks = 0;
    form.CheckBox1.onClick = [&] { ++clicks; };
    clickChild(window.child("CheckBox1"));
    EXPECT_TRUE(form.CheckBox1.checked());
    EXPECT_EQ(SendMessageW(window.child("CheckBox1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(clicks, 1);

    // The arrow key moves the tab control one page on; the model's page follows, and only its
    // page is shown.
    HWND tabs = window.child("sPageControl1");
    ASSERT_EQ(form.sPageControl1.activePage(), 1);
    SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(form.sPageControl1.activePage(), 2);
    EXPECT_TRUE(shown(window.child("sTabSheet3")));
    EXPECT_FALSE(shown(window.child("sTabSheet2")));
    form.sPageControl1.setActivePage(6);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 6);
    EXPECT_TRUE(shown(window.child("sTabSheet7")));

    form.sTrackBar1.onChange = nullptr;
    HWND slider = window.child("sTrackBar1");
    SendMessageW(slider, TBM_SETPOS, TRUE, 120);
    SendMessageW(GetParent(slider), WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(form.sTrackBar1.position(), 120);

    form.sTimeStart.onChange = nullptr;
    form.sTimeStart.setSeconds(13 * 3600 + 5 * 60 + 9);
    SYSTEMTIME shownTime{};
    SendMessageW(window.child("sTimeStart"), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shownTime));
    EXPECT_EQ(shownTime.wHour * 3600 + shownTime.wMinute * 60 + shownTime.wSecond, 13 * 3600 + 5 * 60 + 9);
}

// Tab and Shift+Tab, through the loop, move the focus as in a dialog: from the tab control into
// its active page and through the page's shown, enabled controls, selecting an edit's text; the
// Enter key still reaches the PIN field, which turns it into a click of its button.
TEST_F(NativeWindowsTest, TabMovesTheFocusAndEnterStaysWithTheField) {
    ShowWindow(window.window(), SW_SHOWNA);
    for (Control* c : std::initializer_list<Control*>{&form.Button6, &form.Edit6, &form.Button4, &form.Edit1})
        c->setEnabled(true);
    const auto press = [&](WORD key, bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        loop.processMessages();
    };
    form.Edit6.setText("1234");
    SetFocus(window.child("sPageControl1"));
    const struct {
        bool shift;
        const char* focused;
    } steps[] = {{false, "Button6"}, {false, "Edit6"}, {false, "Button4"}, {false, "Edit1"},
                 {true, "Button4"},  {true, "Edit6"},  {true, "Button6"},  {true, "sPageControl1"}};
    for (const auto& step : steps) {
        press(VK_TAB, step.shift);
        EXPECT_EQ(GetFocus(), window.child(step.focused)) << step.focused;
        if (GetFocus() == window.child("Edit6")) {
            DWORD start = 1, end = 0;
            SendMessageW(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, 4u);
        }
    }

    std::string typed;
    form.Edit1.onKeyPress = [&](char key) {
        typed += key;
        return char{0};
    };
    SetFocus(window.child("Edit1"));
    press(VK_RETURN, false);
    EXPECT_EQ(typed, "\r");
    EXPECT_EQ(GetFocus(), window.child("Edit1"));
}

TEST_F(NativeWindowsTest, TheTrafficWindowIsLayeredTopmostWithoutActivationAndItsValuesKeepTheirColumn) {
    TForm2 traffic(form);
    Form2Window trafficWindow(traffic, form.dispatcher);
    const LONG_PTR exStyle = GetWindowLongPtrW(trafficWindow.window(), GWL_EXSTYLE);
    for (LONG_PTR bit : std::initializer_list<LONG_PTR>{WS_EX_LAYERED, WS_EX_TOPMOST, WS_EX_NOACTIVATE, WS_EX_TOOLWINDOW})
        EXPECT_TRUE(exStyle & bit) << bit;

    traffic.Form2.setOpacity(128);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(trafficWindow.window(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);

    HWND value = nullptr;
    EnumChildWindows(
        trafficWindow.window(),
        [](HWND child, LPARAM found) -> BOOL {
            if (controlNameOf(child) == "Label3") *reinterpret_cast<HWND*>(found) = child;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&value));
    ASSERT_NE(value, nullptr);
    const auto edges = [&] {
        RECT r;
        GetWindowRect(value, &r);
        MapWindowPoints(nullptr, GetParent(value), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    traffic.Label3.setText("1,000");
    const RECT shortText = edges();
    traffic.Label3.setText("12345,000");
    const RECT longText = edges();
    EXPECT_EQ(shortText.right, TForm2::kLeftValuesRight);
    EXPECT_EQ(longText.right, TForm2::kLeftValuesRight);
    EXPECT_LT(longText.left, shortText.left);
}

// The tabs are of one width and none is cut: on every page, each tab of the row ends where the
// arrows begin, none shows beside them only in part, and each is wider than its caption.
TEST_F(NativeWindowsTest, NoPageShowsATabCut) {
    HWND tabs = window.child("sPageControl1");
    HWND arrows = FindWindowExW(tabs, nullptr, UPDOWN_CLASSW, nullptr);
    ASSERT_NE(arrows, nullptr) << "nine tabs never fit the pane";
    RECT arrowsAt;
    GetWindowRect(arrows, &arrowsAt);
    MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&arrowsAt), 2);
    HDC dc = GetDC(tabs);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(tabs, WM_GETFONT, 0, 0)));
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int page = 0; page < count; ++page) {
        form.sPageControl1.setActivePage(page);
        for (int i = 0; i < count; ++i) {
            RECT tab{};
            SendMessageW(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab));
            if (tab.right <= 0 || tab.left >= arrowsAt.left) continue; // scrolled out of the row
            EXPECT_GE(tab.left, 0) << "page " << page << ", tab " << i;
            // One width for all cannot always divide the row exactly: the last may end a pixel
            // under the arrows.
            EXPECT_LE(tab.right, arrowsAt.left + 1) << "page " << page << ", tab " << i;
            const std::wstring caption = wideFromAnsi(form.sPageControl1.pages[i]->text());
            SIZE size{0, 0};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
            EXPECT_GT(tab.right - tab.left, size.cx) << "tab " << i;
        }
    }
    SelectObject(dc, previous);
    ReleaseDC(tabs, dc);
}

// Both windows stay on top of other programs; of the two, the traffic window stays above the
// main window however that is raised.
TEST_F(NativeWindowsTest, TheTrafficWindowStaysAboveTheMainWindowWhenThatIsRaised) {
    TForm2 traffic(form);
    Form2Window trafficWindow(traffic, form.dispatcher);
    form.Form1.setVisible(true);
    traffic.Form2.setVisible(true);
    const auto trafficAbove = [&] {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == trafficWindow.window()) return true;
            if (w == window.window()) return false;
        }
        return false;
    };
    ASSERT_TRUE(IsWindowVisible(trafficWindow.window()));
    const struct {
        const char* how;
        void (*raise)(HWND);
    } raises[] = {
        {"on top of the topmost", [](HWND w) { SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"brought to the top", [](HWND w) { BringWindowToTop(w); }},
        {"made the foreground window", [](HWND w) { SetForegroundWindow(w); }},
    };
    for (const auto& r : raises) {
        r.raise(window.window());
        loop.processMessages();
        EXPECT_TRUE(trafficAbove()) << r.how;
    }
}

} // namespace
} // namespace korvelin::win32
