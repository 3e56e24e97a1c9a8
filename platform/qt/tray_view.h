#pragma once

#include <QObject>

#include "app/form1.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace korvelin {

// The tray icon on screen: CoolTrayIcon1's picture, hint and balloons, and the menu
// PopupMenu1 with its submenus, every item a QAction named after its menu item and kept in
// step with it (caption, enabled, visible, check mark). Right-click opens the menu,
// double-click is "Открыть"; PopupMenu1Popup runs before the menu opens.
class TrayView : public QObject {
public:
    explicit TrayView(TForm1& form);
    ~TrayView() override;

    QMenu* menu() const { return menu_; }
    QSystemTrayIcon* icon() const { return icon_; }

private:
    void fill(QMenu* menu, const std::vector<MenuItem*>& items);
    QAction* bindItem(MenuItem& item, QMenu* menu);
    void bindIcon();

    TForm1& form_;
    QMenu* menu_;
    QSystemTrayIcon* icon_;
    int balloonSerial_ = 0;
    bool markupChecked_ = false; // asked the notification server once, at the first balloon
    bool markupBody_ = false;
};

} // namespace korvelin
