#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "app/form1.h"
#include "platform/win32/tray_icon.h"

namespace korvelin::win32 {

// The tray icon on screen: CoolTrayIcon1's picture, hint and balloons in the notification
// area, and the menu PopupMenu1 with its submenus. A right click opens the menu, made afresh
// from the items' captions, marks, enabled and visible states after PopupMenu1Popup has run;
// a double click is "Открыть".
class TrayView {
public:
    explicit TrayView(TForm1& form);
    TrayView(const TrayView&) = delete;
    TrayView& operator=(const TrayView&) = delete;

    Win32TrayIcon& icon() { return icon_; }

private:
    void bindIcon();
    void openMenu(POINT at);
    HMENU makeMenu(const std::vector<MenuItem*>& items, std::vector<MenuItem*>& commands);

    TForm1& form_;
    Win32TrayIcon icon_;
    int balloonSerial_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace korvelin::win32
