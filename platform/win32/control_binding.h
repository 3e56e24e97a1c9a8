#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/controls.h"
#include "app/dispatch.h"

namespace korvelin::win32 {

// What a child window bound to a control reacts to: the notifications its parent receives
// about it (the parent hands them over with handleChildMessage) and its own messages. Owned
// by the child window and deleted with it.
struct Binding {
    explicit Binding(Control& c) : control(c) {}
    Control& control;
    std::function<void(WORD code)> onCommand;    // WM_COMMAND from the child
    std::function<void(const NMHDR&)> onNotify;  // WM_NOTIFY from the child
    std::function<void()> onScroll;              // WM_HSCROLL from the child
    // The child's own messages, before its class sees them; a value consumes the message.
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> onMessage;
    // Colours the parent paints the child with; nullptr and CLR_INVALID: the parent's own.
    HBRUSH background = nullptr;
    COLORREF backgroundColor = CLR_INVALID;
    COLORREF textColor = CLR_INVALID;
    HBITMAP picture = nullptr;                   // what a picture window draws
    // Observers of the control look at this before they touch the window, which may be gone.
    std::shared_ptr<char> alive = std::make_shared<char>();
};

// The binding of a window made by these binders; nullptr for any other window.
Binding* bindingOf(HWND window);

// The control name a window was made for (its window property, which other processes can
// read too, as a test tool or a screen reader finds a window by it); empty for other windows.
std::string controlNameOf(HWND window);

// A container's window procedure calls this first: the notifications and colour requests
// of bound children go to their bindings. True when the message was handled, with `result`.
bool handleChildMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Makes a child window for `control` and binds it: named after the control, subclassed so
// that its Binding sees its messages.
HWND createBoundWindow(Control& control, const wchar_t* className, DWORD style, DWORD exStyle, HWND parent);

// Runs `update` now and whenever `control` changes, for as long as `window` exists.
void observe(Control& control, HWND window, const std::function<void()>& update);

// Keeps the window's enabled and visible state (and its place, when the control has one) in
// step with the control.
void bindCommon(Control& control, HWND window);

// A plain container whose children are bound controls: the tab pages, the traffic window's
// panel. It paints its binding's background (the dialog colour without one). Where it shows
// follows the control only when the caller binds it so.
HWND createPanel(Control& control, HWND parent);

// Registers a window class of the program's top-level windows with the arrow cursor; each
// window gets its own window procedure once it is made. A second call does nothing.
void registerTopLevelClass(const wchar_t* name, HBRUSH background, HICON icon = nullptr, HICON smallIcon = nullptr);

// Core text (Windows-1251) in a window and back.
void setWindowText(HWND window, const std::string& text);
std::string windowText(HWND window);
// The width in pixels of a text in a window's own font.
int textWidthIn(HWND window, const std::wstring& text);

// Text with every line break (CR, LF or both) as CR LF, as multi-line edits and balloons want it.
std::string withCrLf(const std::string& text);

enum class Align { Left, Center, Right };

// The binders of each kind of control: model to window on every change, user input to the
// model through `dispatcher`. The window is made as a child of `parent` and returned.
HWND bindLabel(Clickable& label, HWND parent, const Dispatcher& dispatcher, Align align = Align::Left,
               bool wordWrap = false);
HWND bindButton(Clickable& button, HWND parent, const Dispatcher& dispatcher);
HWND bindEdit(Edit& edit, HWND parent, const Dispatcher& dispatcher);
HWND bindMemo(Memo& memo, HWND parent);
HWND bindComboBox(ComboBox& combo, HWND parent, const Dispatcher& dispatcher);
HWND bindCheckBox(CheckBox& box, HWND parent, const Dispatcher& dispatcher);
HWND bindTrackBar(TrackBar& bar, HWND parent, const Dispatcher& dispatcher);
HWND bindTimePicker(TimePicker& picker, HWND parent, const Dispatcher& dispatcher);
HWND bindPicture(Picture& picture, HWND parent);
HWND bindFrame(Frame& frame, HWND parent);

// Passes the window's mouse presses, moves and releases to the control's mouse handlers; the
// window keeps the mouse from a press to its release, so a drag's moves and release come to
// the control where it began, in that control's coordinates.
void forwardMouse(Control& control, HWND window, const Dispatcher& dispatcher);

// Places a window inside its parent's client area.
void place(HWND window, int left, int top, int width, int height);

} // namespace korvelin::win32
