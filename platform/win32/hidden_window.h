#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace korvelin::win32 {

// Registers the window class `className` with `procedure` (once per process: a second call finds
// it there) and makes a window of it; nullptr when Windows could not.
HWND makeWindow(const wchar_t* className, WNDPROC procedure, DWORD exStyle, DWORD style, HWND parent);

// A top-level window that is never shown, for what Windows tells a program's windows rather
// than its thread: broadcasts (the session's end, the taskbar's restart), hotkeys and the tray
// icon's mouse messages. A message-only window would miss the broadcasts. The handler answers a
// message with its result, or nullopt to leave it to Windows; made and used on the
// user-interface thread, whose message loop delivers its messages.
class HiddenWindow {
public:
    using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit HiddenWindow(Handler handler);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    Handler handler_;
    HWND window_ = nullptr;
};

} // namespace korvelin::win32
