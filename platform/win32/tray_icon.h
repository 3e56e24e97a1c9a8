#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/win32/hidden_window.h"

namespace korvelin::win32 {

// The program's icon in the taskbar's notification area (Shell_NotifyIconW): picture, tooltip
// and balloons. Mouse messages come to its hidden window and run the handlers while the
// user-interface thread pumps messages. When the taskbar restarts (Explorer ended and came
// back) a visible icon is added again. Texts are the core's Windows-1251 text.
class Win32TrayIcon {
public:
    struct Handlers {
        std::function<void()> click;
        std::function<void()> doubleClick;
        std::function<void(POINT at)> rightClick; // where the cursor is, for a popup menu
    };

    Win32TrayIcon();
    ~Win32TrayIcon();
    Win32TrayIcon(const Win32TrayIcon&) = delete;
    Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    // The icon is the caller's and must outlive its use here.
    void setIcon(HICON icon);
    // Cut to what the notification area holds (127 characters).
    void setTip(const std::string& text);
    void setVisible(bool visible);
    // A balloon from the icon, with the icon's own picture; a new one replaces the one shown.
    // An empty text takes the shown balloon away. Nothing while the icon is not in the area.
    void showBalloon(const std::string& title, const std::string& text, int timeoutMs);

    // Whether the icon is in the notification area now.
    bool shown() const { return added_; }
    // The window the icon's messages come to: a popup menu's owner.
    HWND window() const { return window_.handle(); }
    // The message the area sends for mouse events.
    static constexpr UINT kCallbackMessage = WM_APP + 10;

private:
    NOTIFYICONDATAW data(UINT flags) const;
    void update(UINT flags);
    std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);

    HiddenWindow window_;
    Handlers handlers_;
    HICON icon_ = nullptr;
    std::wstring tip_;
    bool visible_ = false;
    bool added_ = false;
    UINT taskbarCreated_ = 0;
};

} // namespace korvelin::win32
