/*
 * Creates the never-shown tool window behind HiddenWindow and hands its messages to a handler.
 * makeWindow registers a class and creates a zero-sized window of it. The constructor links the
 * window to the object so windowProc can find it, and the destructor unlinks it before destroying
 * the window, so late messages fall through to DefWindowProcW.
 */
#include "platform/win32/hidden_window.h"

#include <stdexcept>

#include "platform/win32/window_owner.h"

namespace korvelin::win32 {

namespace {
constexpr wchar_t kWindowClass[] = L"KorvelinHiddenWindow";
}

HWND makeWindow(const wchar_t* className, WNDPROC procedure, DWORD exStyle, DWORD style, HWND parent) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    // The result is not checked: when the class already exists, the creation below still finds it.
    RegisterClassExW(&windowClass);
    return CreateWindowExW(exStyle, className, L"", style, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
}

HiddenWindow::HiddenWindow(Handler handler) : handler_(std::move(handler)) {
    // A tool window: no taskbar button, should anything ever show it.
    window_ = makeWindow(kWindowClass, &HiddenWindow::windowProc, WS_EX_TOOLWINDOW, WS_POPUP, nullptr);
    // Failure throws, so a constructed HiddenWindow always holds a window.
    if (!window_) throw std::runtime_error("A hidden window could not be made");
    setWindowOwner(window_, this);
}

HiddenWindow::~HiddenWindow() {
    clearWindowOwner(window_);
    DestroyWindow(window_);
}

// noexcept: an error must not unwind through the system's frames (see the message loop's).
LRESULT CALLBACK HiddenWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = windowOwner<HiddenWindow>(window);
    // With no handler, or when it returns nullopt, the message goes to DefWindowProcW.
    if (self && self->handler_)
        if (const std::optional<LRESULT> result = self->handler_(message, wParam, lParam)) return *result;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace korvelin::win32
