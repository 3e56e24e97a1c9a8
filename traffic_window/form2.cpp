#include "traffic_window/form2.h"

#include <algorithm>
#include <string>

#include "app/dispatch.h"
#include "app/form1.h"
#include "app/settings_store.h"
#include "app/text.h"

namespace korvelin {
namespace {

constexpr const char* kBoundsValue = "Traffik";
constexpr const char* kOpacityValue = "Transparency";
constexpr std::size_t kBoundsBytes = 16;

// The stored bounds: left, top, right and bottom as signed 32-bit little-endian numbers.
void encodeBounds(const ScreenRect& r, unsigned char* bytes) {
    const std::int32_t edges[] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i) {
        const auto u = static_cast<std::uint32_t>(edges[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(u >> (8 * b));
    }
}

ScreenRect decodeBounds(const unsigned char* bytes) {
    std::int32_t edges[4];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b) u |= std::uint32_t{bytes[i * 4 + b]} << (8 * b);
        edges[i] = static_cast<std::int32_t>(u);
    }
    return {edges[0], edges[1], edges[2], edges[3]};
}

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Squared gap between two rectangles; 0 when they touch or overlap.
long long gapBetween(const ScreenRect& a, const ScreenRect& b) {
    const long long dx = std::max({0LL, 0LL + b.left - a.right, 0LL + a.left - b.right});
    const long long dy = std::max({0LL, 0LL + b.top - a.bottom, 0LL + a.top - b.bottom});
    return dx * dx + dy * dy;
}

// A window that no screen shows any more (a monitor unplugged since the last run) is put
// inside the nearest screen; one that any screen shows even in part stays where it was left.
Bounds ontoNearestScreen(Bounds b, const std::vector<ScreenRect>& screens) {
    const ScreenRect r{b.left, b.top, b.left + b.width, b.top + b.height};
    if (screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& s) { return overlaps(r, s); }))
        return b;
    const ScreenRect& s = *std::min_element(screens.begin(), screens.end(), [&](const ScreenRect& x, const ScreenRect& y) {
        return gapBetween(r, x) < gapBetween(r, y);
    });
    b.left = std::max(s.left, std::min(b.left, s.right - b.width));
    b.top = std::max(s.top, std::min(b.top, s.bottom - b.height));
    return b;
}

// A rectangle that a window of this design can have: a size no smaller than the design's and
// no larger than some screen (when the screens are known).
bool possibleWindow(const ScreenRect& r, const std::vector<ScreenRect>& screens) {
    const long long width = 0LL + r.right - r.left;
    const long long height = 0LL + r.bottom - r.top;
    if (width < TForm2::kDesignBounds.width || height < TForm2::kDesignBounds.height) return false;
    return screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& s) {
               return width <= 0LL + s.right - s.left && height <= 0LL + s.bottom - s.top;
           });
}

// The conversion error of a text that is no whole number.
std::string notAnIntegerText(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

} // namespace

TForm2::TForm2(TForm1& mainWindow) : mainWindow_(mainWindow) {
    Form2.setText("Traffic");
    Form2.setVisible(false);
    Label1.setText(ansi("МБайт:"));
    Label2.setText(ansi("КБайт/с:"));
    Label5.setText(ansi("Расход:"));
    Label8.setText(ansi("Баланс:"));
    Image5.setPicture(mainWindow_.Image6.picture()); // no bar
    todayLine.setVisible(false);
    wireHandlers();
}

TForm2::~TForm2() = default;

void TForm2::wireHandlers() {
    using Down = void (TForm2::*)(MouseButton, int, int);
    using Move = void (TForm2::*)(int, int);
    struct Binding {
        Control* control;
        Down down;
        Move move;
        Down up;
    };
    const Binding bindings[] = {
        {&Panel1, &TForm2::Panel1MouseDown, &TForm2::Panel1MouseMove, &TForm2::Panel1MouseUp},
        {&Label1, &TForm2::Label1MouseDown, &TForm2::Label1MouseMove, &TForm2::Label1MouseUp},
        {&Label2, &TForm2::Label2MouseDown, &TForm2::Label2MouseMove, &TForm2::Label2MouseUp},
        {&Label5, &TForm2::Label2MouseDown, &TForm2::Label2MouseMove, &TForm2::Label2MouseUp},
        {&Label8, &TForm2::Label2MouseDown, &TForm2::Label2MouseMove, &TForm2::Label2MouseUp},
        {&Label3, &TForm2::Label3MouseDown, &TForm2::Label3MouseMove, &TForm2::Label3MouseUp},
        {&Label4, &TForm2::Label4MouseDown, &TForm2::Label4MouseMove, &TForm2::Label4MouseUp},
        {&Label6, &TForm2::Label4MouseDown, &TForm2::Label4MouseMove, &TForm2::Label4MouseUp},
        {&Label9, &TForm2::Label4MouseDown, &TForm2::Label4MouseMove, &TForm2::Label4MouseUp},
        {&todayLine, &TForm2::Label4MouseDown, &TForm2::Label4MouseMove, &TForm2::Label4MouseUp},
        {&Image5, &TForm2::Image5MouseDown, &TForm2::Image5MouseMove, &TForm2::Image5MouseUp},
    };
    for (const Binding& b : bindings) {
        b.control->onMouseDown = [this, down = b.down](MouseButton button, int x, int y) { (this->*down)(button, x, y); };
        b.control->onMouseMove = [this, move = b.move](int x, int y) { (this->*move)(x, y); };
        b.control->onMouseUp = [this, up = b.up](MouseButton button, int x, int y) { (this->*up)(button, x, y); };
    }
}

std::vector<Control*> TForm2::controls() {
    return {&Panel1, &Image5, &Label1, &Label3, &Label2, &Label4, &Label5, &Label6, &Label8, &Label9, &todayLine};
}

ScreenRect TForm2::boundsRect() const {
    const Bounds& b = Form2.bounds();
    return {b.left, b.top, b.left + b.width, b.top + b.height};
}

// Right after the main window's creation. A damaged stored value is reported, and the window
// then goes on with what it has, so that it still shows the figures during this run.
void TForm2::FormCreate() {
    const Dispatcher& dispatcher = mainWindow_.dispatcher;
    dispatcher.run([this] { restoreBounds(); });
    dispatcher.run([this] { restoreOpacity(); });
    // The screen font check scales by the window's own font height over -11, which is 1 for
    // this window: its fonts stay as designed.
    Label3.setText(mainWindow_.FormatAmount(3, 0));
    Label4.setText(mainWindow_.FormatAmount(2, 0));
    Label6.setText(mainWindow_.FormatAmount(2, 0));
    Label9.setText(mainWindow_.FormatAmount(2, 0));
    mainWindow_.lbl6.setText("1");
}

// Only a whole rectangle that a window can have is taken; anything else (missing, cut short,
// turned inside out, larger than every screen) gives the design's place, and the damaged value
// is replaced at exit by the place the window then has.
void TForm2::restoreBounds() {
    unsigned char bytes[kBoundsBytes];
    const std::size_t read = mainWindow_.settingsStore().readBytes(kBoundsValue, bytes, sizeof bytes);
    const Desktop* desktop = mainWindow_.platform.desktop;
    const std::vector<ScreenRect> screens = desktop ? desktop->screenAreas() : std::vector<ScreenRect>();
    Bounds place = kDesignBounds;
    if (read == kBoundsBytes) {
        const ScreenRect r = decodeBounds(bytes);
        if (possibleWindow(r, screens)) place = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    Form2.setBounds(ontoNearestScreen(place, screens));
}

// The trackbar's range keeps the window from getting more transparent than 51: its change
// handler sets the opacity again from the position it could take.
void TForm2::restoreOpacity() {
    const std::string text = mainWindow_.settingsStore().readText(kSettingsSection, kOpacityValue, "255");
    std::int32_t value = 0;
    if (!IsInteger(text, &value)) throw KorvelinError(notAnIntegerText(text));
    Form2.setOpacity(value & 0xFF);
    mainWindow_.sTrackBar1.setPosition(255 - Form2.opacity());
}

void TForm2::FormShow() {
    if (mainWindow_.platform.desktop) mainWindow_.platform.desktop->hideTaskbarEntry();
}

void TForm2::FormDestroy() {
    SettingsStore& store = mainWindow_.settingsStore();
    unsigned char bytes[kBoundsBytes];
    encodeBounds(boundsRect(), bytes);
    store.writeBytes(kBoundsValue, bytes, sizeof bytes);
    store.writeText(kSettingsSection, kOpacityValue, std::to_string(Form2.opacity()));
}

void TForm2::show() {
    if (Form2.visible()) return;
    Form2.setVisible(true);
    FormShow();
}

// A hidden window gets no release: a drag in progress ends here, its outline taken away and
// the window left where it was.
void TForm2::hide() {
    if (Dragging) {
        drawOutline(DragRect);
        ScreenDC.reset();
        Dragging = false;
    }
    Form2.setVisible(false);
}

// --- the drag ---

void TForm2::drawOutline(const ScreenRect& rect) {
    if (ScreenDC) ScreenDC->drawFocusRect(rect);
}

void TForm2::beginDrag(MouseButton button, int x, int y) {
    if (button != MouseButton::Left) return;
    // A drag whose release never came (the mouse was taken away) ends here, without a trace.
    if (Dragging) drawOutline(DragRect);
    Desktop* desktop = mainWindow_.platform.desktop;
    ScreenDC = desktop ? desktop->screenDrawing() : nullptr;
    CurX = StartX = x;
    CurY = StartY = y;
    DragRect = boundsRect();
    Dragging = true;
    drawOutline(DragRect);
}

// The window stays where it is during the drag; only the outline follows the mouse.
void TForm2::moveDrag(int x, int y) {
    if (!Dragging) return;
    drawOutline(DragRect);
    CurX = x;
    CurY = y;
    const Bounds& b = Form2.bounds();
    const int dx = CurX - StartX;
    const int dy = CurY - StartY;
    DragRect = {b.left + dx, b.top + dy, b.left + b.width + dx, b.top + b.height + dy};
    drawOutline(DragRect);
}

// The window moves by exactly the mouse's travel, wherever that takes it.
void TForm2::endDrag(MouseButton button, int x, int y) {
    if (button != MouseButton::Left || !Dragging) return;
    drawOutline(DragRect);
    Bounds b = Form2.bounds();
    b.left += x - StartX;
    b.top += y - StartY;
    Form2.setBounds(b);
    ScreenDC.reset();
    Dragging = false;
}

void TForm2::Panel1MouseDown(MouseButton button, int x, int y) { beginDrag(button, x, y); }
void TForm2::Panel1MouseMove(int x, int y) { moveDrag(x, y); }
void TForm2::Panel1MouseUp(MouseButton button, int x, int y) { endDrag(button, x, y); }
void TForm2::Label1MouseDown(MouseButton button, int x, int y) { beginDrag(button, x, y); }
void TForm2::Label1MouseMove(int x, int y) { moveDrag(x, y); }
void TForm2::Label1MouseUp(MouseButton button, int x, int y) { endDrag(button, x, y); }
void TForm2::Label2MouseDown(MouseButton button, int x, int y) { beginDrag(button, x, y); }
void TForm2::Label2MouseMove(int x, int y) { moveDrag(x, y); }
void TForm2::Label2MouseUp(MouseButton button, int x, int y) { endDrag(button, x, y); }
void TForm2::Label3MouseDown(MouseButton button, int x, int y) { beginDrag(button, x, y); }
void TForm2::Label3MouseMove(int x, int y) { moveDrag(x, y); }
void TForm2::Label3MouseUp(MouseButton button, int x, int y) { endDrag(button, x, y); }
void TForm2::Label4MouseDown(MouseButton button, int x, int y) { beginDrag(button, x, y); }
void TForm2::Label4MouseMove(int x, int y) { moveDrag(x, y); }
void TForm2::Label4MouseUp(MouseButton button, int x, int y) { endDrag(button, x, y); }
void TForm2::Image5MouseDown(MouseButton button, int x, int y) { beginDrag(button, x, y); }
void TForm2::Image5MouseMove(int x, int y) { moveDrag(x, y); }
void TForm2::Image5MouseUp(MouseButton button, int x, int y) { endDrag(button, x, y); }

} // namespace korvelin
