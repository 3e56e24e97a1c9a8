/*
 * Keeps one icon (id 1) in the notification area, with its messages arriving at the hidden window.
 * data builds the NOTIFYICONDATAW from the stored picture and tooltip for each call. setIcon,
 * setTip and showBalloon send NIM_MODIFY only while the icon is added, so changes made before then
 * are only stored and go in with setVisible(true)'s NIM_ADD. handle adds a visible icon again on
 * TaskbarCreated and turns callback messages into the handlers.
 */
#include "platform/win32/tray_icon.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

constexpr UINT kIconId = 1;

} // namespace

Win32TrayIcon::Win32TrayIcon()
    : window_([this](UINT message, WPARAM wParam, LPARAM lParam) { return handle(message, wParam, lParam); }),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}

// Takes the icon out of the area so it does not outlive the object.
Win32TrayIcon::~Win32TrayIcon() { setVisible(false); }

NOTIFYICONDATAW Win32TrayIcon::data(UINT flags) const {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = window();
    d.uID = kIconId;
    d.uFlags = flags;
    d.uCallbackMessage = kCallbackMessage;
    d.hIcon = icon_;
    copyToField(d.szTip, tip_);
    return d;
}

void Win32TrayIcon::update(UINT flags) {
    if (!added_) return;
    NOTIFYICONDATAW d = data(flags);
    Shell_NotifyIconW(NIM_MODIFY, &d);
}

void Win32TrayIcon::setIcon(HICON icon) {
    icon_ = icon;
    update(NIF_ICON);
}

void Win32TrayIcon::setTip(const std::string& text) {
    tip_ = wideFromAnsi(text);
    update(NIF_TIP);
}

void Win32TrayIcon::setVisible(bool visible) {
    // visible_ keeps the wish even if the add below fails, so a later TaskbarCreated still adds
    // the icon.
    visible_ = visible;
    if (visible && !added_) {
        NOTIFYICONDATAW d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        // On failure added_ stays false, and a later setVisible(true) tries the add again.
        added_ = Shell_NotifyIconW(NIM_ADD, &d) != FALSE;
    } else if (!visible && added_) {
        NOTIFYICONDATAW d = data(0);
        Shell_NotifyIconW(NIM_DELETE, &d);
        added_ = false;
    }
}

void Win32TrayIcon::showBalloon(const std::string& title, const std::string& text, int timeoutMs) {
    if (!added_) return;
    NOTIFYICONDATAW d = data(NIF_INFO);
    copyToField(d.szInfoTitle, wideFromAnsi(title));
    copyToField(d.szInfo, wideFromAnsi(text));
    // NIIF_USER: the balloon shows the tray icon's own picture (hIcon on older Windows,
    // hBalloonIcon since Vista).
    d.dwInfoFlags = text.empty() ? NIIF_NONE : NIIF_USER;
    d.hBalloonIcon = icon_;
    // A negative timeout becomes 0.
    d.uTimeout = static_cast<UINT>(std::max(timeoutMs, 0));
    Shell_NotifyIconW(NIM_MODIFY, &d);
}

std::optional<LRESULT> Win32TrayIcon::handle(UINT message, WPARAM, LPARAM lParam) {
    // If the registration failed, taskbarCreated_ is 0, and this check keeps message 0 from being
    // taken for it.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // The new taskbar holds no icons: a visible one is added again. Whatever is left of it
        // goes first, since the area refuses to add an icon twice.
        if (!visible_) return 0;
        NOTIFYICONDATAW d = data(0);
        Shell_NotifyIconW(NIM_DELETE, &d);
        added_ = false;
        setVisible(true);
        return 0;
    }
    // Messages that are not the icon's go back as nullopt for the window's default handling.
    if (message != kCallbackMessage) return std::nullopt;
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONUP:
        if (handlers_.click) handlers_.click();
        break;
    case WM_LBUTTONDBLCLK:
        if (handlers_.doubleClick) handlers_.doubleClick();
        break;
    case WM_RBUTTONUP:
        if (handlers_.rightClick) {
            POINT at{};
            GetCursorPos(&at);
            handlers_.rightClick(at);
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace korvelin::win32
