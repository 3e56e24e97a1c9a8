// The main window's controls as the system draws them at the screen's pixels per inch: run at
// 96 with the other tests, and again in a prefix set to 120 ("large fonts"), where the system
// draws check boxes, the track bar's thumb and scroll bars larger while the design's fonts keep
// their pixel heights.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/text.h"
#include "platform/platform.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/form1_window.h"
#include "platform/win32/win32_message_loop.h"
#include "platform/win32/win32_serial_device.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// A control's client area as it paints itself, one COLORREF-ordered pixel per point.
struct Painting {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Darker than the face and the window colours around a control's drawing.
    bool dark(int x, int y) const {
        const COLORREF c = at(x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 0xC0;
    }
};

Painting paint(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    Painting p{client.right, client.bottom, {}};
    HDC screen = GetDC(control);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, p.width, p.height);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    p.pixels.resize(static_cast<std::size_t>(p.width * p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels[static_cast<std::size_t>(y * p.width + x)] = GetPixel(dc, x, y);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(control, screen);
    return p;
}

RECT placeInParent(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class ScreenResolutionTest : public ::testing::Test {
protected:
    Win32MessageLoop loop;
    Win32SerialDevice serial{loop};
    Platform platform{loop, serial};
    TForm1 form{platform};
    Form1Window window{form};
};

// The resolution the run was meant for is the one the program sees.
TEST_F(ScreenResolutionTest, TheProgramSeesTheScreensResolution) {
    const char* wanted = std::getenv("KORVELIN_WINE_DPI");
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(dpi, wanted ? std::atoi(wanted) : 96);
}

// Each check box shows its whole box, as wide as the system draws one on its own, and its
// caption (a label of its own) begins beyond it.
TEST_F(ScreenResolutionTest, CheckBoxesShowTheirWholeBoxBesideTheirCaption) {
    // The box as drawn with room to spare: its right edge is the rightmost dark column.
    HWND reference = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_CHECKBOX, 0, 0, 60, 30,
                                     window.child("sPageControl1"), nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(reference, WM_SETFONT, static_cast<WPARAM>(SendMessageW(window.child("CheckBox1"), WM_GETFONT, 0, 0)), FALSE);
    const Painting alone = paint(reference);
    DestroyWindow(reference);
    int boxRight = 0;
    for (int x = 0; x < alone.width; ++x)
        for (int y = 0; y < alone.height; ++y)
            if (alone.dark(x, y)) boxRight = x + 1;
    ASSERT_GT(boxRight, 0) << "no box drawn";

    const std::pair<const char*, const char*> pairs[] = {{"CheckBox1", "Label8"}, {"CheckBox2", "Label11"},
                                                         {"CheckBox3", "Label14"}, {"dayLineCheck", "dayLineLabel"},
                                                         {"planHangUpCheck", "planHangUpLabel"}};
    for (const auto& [box, caption] : pairs) {
        const RECT boxAt = placeInParent(window.child(box));
        EXPECT_GE(boxAt.right - boxAt.left, boxRight) << box;
        EXPECT_GE(placeInParent(window.child(caption)).left, boxAt.right) << caption;
    }
}

// The operator and network type labels hold the longest texts a stick gives them, whole, inside
// their frame and clear of each other and of the signal picture.
TEST_F(ScreenResolutionTest, TheLongestOperatorAndEveryNetworkTypeShowWhole) {
    // Operators as +ZDON and +COPS name them, 16 characters being the longest seen; network
    // types as +ZPAS gives them on ZTE sticks and "-----" after no answer.
    const char* operators[] = {"T-Mobile Austria", "Orange Austria", "MegaFon", "3"};
    const char* types[] = {"GPRS/EDGE", "Limited Service", "No Service", "HSDPA", "HSUPA", "HSPA",
                           "WCDMA",     "GSM/GPRS",        "UMTS",       "3G",    "-----"};
    const auto textWidth = [](HWND label) { return textWidthIn(label, wideFromAnsi(windowText(label))); };
    HWND op = window.child("Label2");
    HWND type = window.child("Label3");
    for (const char* name : operators) {
        form.Label2.setText(name);
        for (const char* networkType : types) {
            form.Label3.setText(networkType);
            RECT client;
            GetClientRect(op, &client);
            EXPECT_LE(textWidth(op), client.right) << name;
            GetClientRect(type, &client);
            EXPECT_LE(textWidth(type), client.right) << networkType;
        }
    }
    RECT frame = placeInParent(window.child("Bevel3"));
    const RECT opAt = placeInParent(op), typeAt = placeInParent(type), signalAt = placeInParent(window.child("Image5"));
    RECT overlap;
    for (const RECT& label : {opAt, typeAt}) {
        EXPECT_TRUE(label.left >= frame.left && label.right <= frame.right && label.top >= frame.top &&
                    label.bottom <= frame.bottom);
        EXPECT_FALSE(IntersectRect(&overlap, &label, &signalAt));
    }
    EXPECT_FALSE(IntersectRect(&overlap, &opAt, &typeAt));
}

// The transparency track bar shows its thumb and, below it, its ticks.
TEST_F(ScreenResolutionTest, TheTrackBarShowsItsThumbAndTicks) {
    HWND bar = window.child("sTrackBar1");
    RECT client;
    GetClientRect(bar, &client);
    RECT thumb{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_GE(thumb.top, 0);
    EXPECT_LE(thumb.bottom, client.bottom);
    // The ticks are the dark points under the thumb, across the bar's width.
    const Painting drawn = paint(bar);
    int tickColumns = 0;
    for (int x = thumb.right + 1; x < drawn.width; ++x)
        for (int y = thumb.bottom; y < drawn.height; ++y)
            if (drawn.dark(x, y)) {
                ++tickColumns;
                break;
            }
    EXPECT_GE(tickColumns, 5) << "thumb " << thumb.top << ".." << thumb.bottom << " in " << client.bottom;
}

} // namespace
} // namespace korvelin::win32
