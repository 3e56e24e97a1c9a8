#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/controls.h"
#include "platform/desktop.h"

namespace korvelin {

class TForm1;

// The traffic window: a small borderless window above all others with the connection's
// traffic, speed, spending and balance and the modem's signal picture. It is dragged with the
// left button on any of its controls, an outline showing the target until the release; its
// place and opacity outlive the run. The main window owns it from start-up to shutdown.
class TForm2 {
public:
    // Colours in the blue-green-red order of a colour value.
    static constexpr std::uint32_t kWindowColor = 0xCCFFAA;  // #AAFFCC, hidden by the panel
    static constexpr std::uint32_t kPanelColor = 0xC4FF88;   // #88FFC4
    static constexpr std::uint32_t kLabelColor = 0x000066;   // #660000
    static constexpr int kFontPixels = 11;                   // Tahoma 8 pt at 96 pixels per inch
    static constexpr Bounds kDesignBounds{678, 70, 270, 31};
    // The value labels keep these right edges and grow to the left.
    static constexpr int kLeftValuesRight = 159;
    static constexpr int kRightValuesRight = 263;

    explicit TForm2(TForm1& mainWindow);
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;
    ~TForm2();

    Form Form2{"Form2", kDesignBounds};                // the window; caption "Traffic", never shown
    Frame Panel1{"Panel1", {0, 0, 270, 31}};           // fills the window
    Picture Image5{"Image5", {4, 6, 55, 20}};          // signal level
    Label Label1{"Label1", {68, 2, 35, 13}};           // "МБайт:"
    Label Label3{"Label3", {130, 2, 29, 13}};          // traffic in megabytes, right edge 159
    Label Label2{"Label2", {68, 14, 43, 13}};          // "КБайт/с:"
    Label Label4{"Label4", {135, 14, 24, 13}};         // speed in kilobytes per second, right edge 159
    Label Label5{"Label5", {172, 2, 39, 13}};          // "Расход:"
    Label Label6{"Label6", {239, 2, 24, 13}};          // money spent, right edge 263
    Label Label8{"Label8", {172, 14, 40, 13}};         // "Баланс:"
    Label Label9{"Label9", {239, 14, 24, 13}};         // balance left, right edge 263
    // Only while the main window's dayLineCheck is set: today's total and the plan's share,
    // on a second line that makes the window kDayLineHeight taller. It begins under the signal
    // picture: from the labels' column the longest ("...99999,999 МБайт, тариф: 100%") ran
    // past the window's edge.
    Label todayLine{"todayLine", {4, 28, 259, 13}};
    static constexpr int kDayLineHeight = 13;

    // --- drag state ---
    std::int32_t CurX = 0;            // last mouse position during the drag
    std::int32_t CurY = 0;
    std::int32_t StartX = 0;          // mouse position at the press
    std::int32_t StartY = 0;
    std::unique_ptr<ScreenDrawing> ScreenDC; // held from the press to the release
    ScreenRect DragRect;              // the outline drawn now, screen coordinates
    bool Dragging = false;            // from a left press to its release

    // Every control of the window by name, for views and tests.
    std::vector<Control*> controls();
    // The window's bounds by their edges, as they are stored.
    ScreenRect boundsRect() const;

    void FormCreate();   // restores place and opacity, writes the initial texts, sets the ready flag
    void FormShow();     // each time the window becomes visible
    void FormDestroy();  // stores place and opacity
    void show();         // shows the window (FormShow when it was hidden); it takes no focus
    void hide();

    // The drag, one behaviour bound to every control; x and y in the pressed control's coordinates.
    void Panel1MouseDown(MouseButton button, int x, int y);
    void Panel1MouseMove(int x, int y);
    void Panel1MouseUp(MouseButton button, int x, int y);
    void Label1MouseDown(MouseButton button, int x, int y);
    void Label1MouseMove(int x, int y);
    void Label1MouseUp(MouseButton button, int x, int y);
    void Label2MouseDown(MouseButton button, int x, int y);  // also Label5 and Label8
    void Label2MouseMove(int x, int y);
    void Label2MouseUp(MouseButton button, int x, int y);
    void Label3MouseDown(MouseButton button, int x, int y);
    void Label3MouseMove(int x, int y);
    void Label3MouseUp(MouseButton button, int x, int y);
    void Label4MouseDown(MouseButton button, int x, int y);  // also Label6 and Label9
    void Label4MouseMove(int x, int y);
    void Label4MouseUp(MouseButton button, int x, int y);
    void Image5MouseDown(MouseButton button, int x, int y);
    void Image5MouseMove(int x, int y);
    void Image5MouseUp(MouseButton button, int x, int y);

private:
    void wireHandlers();
    void restoreBounds();
    void restoreOpacity();
    void drawOutline(const ScreenRect& rect);
    void beginDrag(MouseButton button, int x, int y);
    void moveDrag(int x, int y);
    void endDrag(MouseButton button, int x, int y);

    TForm1& mainWindow_;
};

} // namespace korvelin
