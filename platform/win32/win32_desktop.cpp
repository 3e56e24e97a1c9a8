#include "platform/win32/win32_desktop.h"

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

constexpr UINT_PTR kTrayHostTimer = 1;
// Tray hosts come and go rarely (Explorer restarting); its restart is also broadcast.
constexpr UINT kTrayHostCheckMs = 5000;

// The rectangle drawn with DrawFocusRect is inverted, so drawing it twice leaves no trace.
class Win32ScreenDrawing : public ScreenDrawing {
public:
    Win32ScreenDrawing() : dc_(GetDC(nullptr)) {}
    ~Win32ScreenDrawing() override {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    void drawFocusRect(const ScreenRect& rect) override {
        const RECT r{rect.left, rect.top, rect.right, rect.bottom};
        if (dc_) DrawFocusRect(dc_, &r);
    }

private:
    HDC dc_;
};

struct ThreadWindows {
    HWND hidden;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM list) {
    auto* found = reinterpret_cast<ThreadWindows*>(list);
    if (window != found->hidden) found->windows.push_back(window);
    return TRUE;
}

// The visible top-level windows of this thread, the hidden window left out.
std::vector<HWND> visibleThreadWindows(HWND hidden) {
    ThreadWindows found{hidden, {}};
    EnumThreadWindows(GetCurrentThreadId(), &collectWindow, reinterpret_cast<LPARAM>(&found));
    std::erase_if(found.windows, [](HWND w) { return !IsWindowVisible(w); });
    return found.windows;
}

// The taskbar notices a new owner only when the window is shown; it comes back without taking
// the focus.
void setOwner(HWND window, HWND owner) {
    ShowWindow(window, SW_HIDE);
    SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ShowWindow(window, SW_SHOWNA);
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto* areas = reinterpret_cast<std::vector<ScreenRect>*>(list);
    const ScreenRect area{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    if (info.dwFlags & MONITORINFOF_PRIMARY) areas->insert(areas->begin(), area);
    else areas->push_back(area);
    return TRUE;
}

} // namespace

Win32Desktop::Win32Desktop()
    : window_([this](UINT message, WPARAM wParam, LPARAM lParam) { return handle(message, wParam, lParam); }),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}

Win32Desktop::~Win32Desktop() {
    // Windows destroys owned windows with their owner: the program's windows are let go first.
    for (HWND w : ownedForTaskbar_)
        if (IsWindow(w)) SetWindowLongPtrW(w, GWLP_HWNDPARENT, 0);
    for (const auto& hotKey : hotKeys_) UnregisterHotKey(window(), hotKey.first);
    KillTimer(window(), kTrayHostTimer);
}

// A task-modal box disables the thread's windows while it is open; its own message loop keeps
// delivering timers, receive events and hotkeys.
void Win32Desktop::showErrorBox(const std::string& title, const std::string& text) {
    MessageBoxW(nullptr, wideFromAnsi(text).c_str(), wideFromAnsi(title).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL | MB_SETFOREGROUND);
}

int Win32Desktop::screenPixelsPerInch() const {
    const HDC screen = GetDC(nullptr);
    const int perInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return perInch > 0 ? perInch : 96;
}

int Win32Desktop::screenWidth() const { return GetSystemMetrics(SM_CXSCREEN); }

std::vector<ScreenRect> Win32Desktop::screenAreas() const {
    std::vector<ScreenRect> areas;
    EnumDisplayMonitors(nullptr, nullptr, &collectMonitor, reinterpret_cast<LPARAM>(&areas));
    return areas;
}

std::unique_ptr<ScreenDrawing> Win32Desktop::screenDrawing() { return std::make_unique<Win32ScreenDrawing>(); }

bool Win32Desktop::acquireInstanceLock(const std::string& name) { return lock_.acquire(name); }

bool Win32Desktop::registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) {
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    if (!letter && !digit) return false;
    unregisterHotKey(id);
    // The virtual-key codes of letters and digits are their upper-case characters.
    const UINT windowsModifiers = (modifiers & kAlt) ? MOD_ALT : 0;
    if (!RegisterHotKey(window(), id, windowsModifiers, static_cast<UINT>(key))) return false;
    hotKeys_[id] = std::move(onPress);
    return true;
}

void Win32Desktop::unregisterHotKey(int id) {
    if (hotKeys_.erase(id) == 0) return;
    UnregisterHotKey(window(), id);
}

void Win32Desktop::hideTaskbarEntry() {
    for (HWND w : visibleThreadWindows(window())) {
        // A window with an owner or a tool window (the traffic window) has no taskbar button
        // already; one that asks for a button (WS_EX_APPWINDOW) is left as it is.
        const LONG_PTR exStyle = GetWindowLongPtrW(w, GWL_EXSTYLE);
        if (GetWindow(w, GW_OWNER) || (exStyle & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW))) continue;
        setOwner(w, window());
        ownedForTaskbar_.insert(w);
    }
}

void Win32Desktop::showTaskbarEntry() {
    for (HWND w : ownedForTaskbar_) {
        if (!IsWindow(w)) continue;
        if (IsWindowVisible(w)) setOwner(w, nullptr);
        else SetWindowLongPtrW(w, GWLP_HWNDPARENT, 0);
    }
    ownedForTaskbar_.clear();
}

bool Win32Desktop::trayHostPresent() const { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }

void Win32Desktop::setTrayHostHandler(std::function<void()> onChange) {
    trayHostChange_ = std::move(onChange);
    trayHostSeen_ = trayHostPresent();
    if (trayHostChange_) SetTimer(window(), kTrayHostTimer, kTrayHostCheckMs, nullptr);
    else KillTimer(window(), kTrayHostTimer);
}

void Win32Desktop::checkTrayHost() {
    const bool present = trayHostPresent();
    if (present == trayHostSeen_ || !trayHostChange_) return;
    trayHostSeen_ = present;
    trayHostChange_();
}

void Win32Desktop::setSessionEndHandler(std::function<void()> handler) { sessionEnd_ = std::move(handler); }

std::optional<LRESULT> Win32Desktop::handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_HOTKEY: {
        const auto hotKey = hotKeys_.find(static_cast<int>(wParam));
        if (hotKey == hotKeys_.end()) return 0;
        // A copy: the handler may unregister its own hotkey.
        const std::function<void()> onPress = hotKey->second;
        if (onPress) onPress();
        return 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Windows may end the process once this returns: the settings are saved before.
        if (wParam && sessionEnd_) sessionEnd_();
        return 0;
    case WM_CLOSE:
        if (sessionEnd_) sessionEnd_();
        return 0; // the window stays: it is the desktop's, not the user's
    case WM_TIMER:
        if (wParam == kTrayHostTimer) checkTrayHost();
        return 0;
    default:
        if (message == taskbarCreated_ && taskbarCreated_ != 0) checkTrayHost();
        return std::nullopt;
    }
}

} // namespace korvelin::win32
