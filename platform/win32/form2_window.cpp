/*
 * Puts the traffic window model TForm2 on screen. The constructor makes a layered, topmost popup
 * of its own class and sets the window's font. It then builds a panel holding a picture and nine
 * labels, and binds the window to the model. Each label is sized again through sizeToText whenever
 * its control changes, and every child forwards mouse input to the dispatcher. bindWindow applies
 * bounds, opacity and visibility once, then again on every change of the Form2 model. The weak
 * pointer to alive_ makes that observer do nothing once the object is gone. raiseAll acts on every
 * visible window of this class on the calling thread.
 */
#include "platform/win32/form2_window.h"

#include <iterator>
#include <string_view>

#include "platform/win32/control_binding.h"
#include "platform/win32/fonts.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_owner.h"

namespace korvelin::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvelinForm2";

// A label sized to its text. One anchored at its right edge grows to the left as its text
// gets longer, the way the value labels keep their column.
void sizeToText(HWND label, const Control& control, bool anchoredRight) {
    // Example: a 40-pixel text in a right-anchored control with left 100 and width 60 is placed at
    // left 100 + 60 - 40 = 120 with width 40, so its right edge stays at 160.
    const int width = textWidthIn(label, wideFromAnsi(control.text()));
    const Bounds& design = control.bounds();
    const int left = anchoredRight ? design.left + design.width - width : design.left;
    place(label, left, design.top, width, design.height);
}

} // namespace

void Form2Window::raiseAll() {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            wchar_t name[32] = {};
            // GetClassNameW cuts a longer name to 31 characters plus the terminator, and such a
            // name cannot equal kWindowClass.
            GetClassNameW(window, name, static_cast<int>(std::size(name)));
            // Hidden traffic windows are skipped, so they are not reordered.
            if (std::wstring_view(name) == kWindowClass && IsWindowVisible(window))
                SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // TRUE keeps the enumeration going, so every window of the thread is visited.
            return TRUE;
        },
        0);
}

Form2Window::Form2Window(TForm2& form, const Dispatcher& dispatcher) : form_(form), dispatcher_(dispatcher) {
    registerTopLevelClass(kWindowClass, nullptr); // the panel covers the whole window
    panelBrush_ = CreateSolidBrush(TForm2::kPanelColor); // colour values are in the order a COLORREF has
    const Bounds& b = form.Form2.bounds();
    window_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kWindowClass, L"",
                              WS_POPUP | WS_CLIPCHILDREN, b.left, b.top, b.width, b.height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // The panel and labels are made after this, so the window is already linked to its owner when
    // its children are created.
    adoptWindow(window_, this, &Form2Window::windowProc);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(designFont(L"MS Sans Serif", TForm2::kFontPixels)), FALSE);
    buildControls();
    bindWindow();
}

Form2Window::~Form2Window() {
    // The owner link is cleared before DestroyWindow, so messages sent during destruction find no
    // owner in windowProc and go to DefWindowProcW.
    clearWindowOwner(window_);
    DestroyWindow(window_);
    // The brush is deleted only after the window and the panel that paints with it are destroyed.
    DeleteObject(panelBrush_);
}

void Form2Window::buildControls() {
    TForm2& f = form_;
    HWND panel = createPanel(f.Panel1, window_);
    Binding& panelBinding = *bindingOf(panel);
    panelBinding.background = panelBrush_;
    panelBinding.backgroundColor = TForm2::kPanelColor;
    bindCommon(f.Panel1, panel);
    forwardMouse(f.Panel1, panel, dispatcher_);

    forwardMouse(f.Image5, bindPicture(f.Image5, panel), dispatcher_);

    const std::pair<Label*, bool> labels[] = {
        {&f.Label1, false}, {&f.Label3, true}, {&f.Label2, false}, {&f.Label4, true},
        {&f.Label5, false}, {&f.Label6, true}, {&f.Label8, false}, {&f.Label9, true},
        {&f.todayLine, false},
    };
    // One Tahoma font for all the labels; the window itself keeps the font set in the constructor.
    const HFONT font = designFont(L"Tahoma", TForm2::kFontPixels);
    for (const auto& [label, anchoredRight] : labels) {
        HWND window = bindLabel(*label, panel, dispatcher_, anchoredRight ? Align::Right : Align::Left);
        bindingOf(window)->textColor = TForm2::kLabelColor;
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The pointer, window and anchoring are captured by value, so each observer sizes its own
        // label again whenever that control changes.
        observe(*label, window, [control = label, window, right = anchoredRight] { sizeToText(window, *control, right); });
        forwardMouse(*label, window, dispatcher_);
    }
}

void Form2Window::bindWindow() {
    const auto update = [this] {
        const Form& model = form_.Form2;
        const Bounds& b = model.bounds();
        // HWND_TOPMOST is asserted again on every model change, and SWP_NOACTIVATE keeps the
        // keyboard with the window the user works in.
        SetWindowPos(window_, HWND_TOPMOST, b.left, b.top, b.width, b.height, SWP_NOACTIVATE);
        // Without a compositing window manager (Wine on a bare X server) the window stays
        // opaque; nothing to tell the user.
        SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(model.opacity()), LWA_ALPHA);
        // SW_SHOWNOACTIVATE lets the window appear without taking activation; checking the current
        // state first avoids redundant show and hide calls.
        if (model.visible() && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNOACTIVATE);
        if (!model.visible() && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
    };
    update();
    // The observer holds only a weak pointer to alive_, so after destruction it finds it expired
    // and skips update.
    form_.Form2.addObserver([alive = std::weak_ptr<char>(alive_), update] {
        if (!alive.expired()) update();
    });
}

LRESULT CALLBACK Form2Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = windowOwner<Form2Window>(window);
    // The owner is null before adoptWindow and after clearWindowOwner; such messages get default
    // handling only.
    if (self) {
        LRESULT result = 0;
        if (handleChildMessage(window, message, wParam, lParam, result)) return result;
        // A click on the window does not activate it.
        if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace korvelin::win32
