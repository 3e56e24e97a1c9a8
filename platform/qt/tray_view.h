#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <optional>

#include "app/form1.h"

class QAction;
class QMenu;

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
    std::optional<QSystemTrayIcon::ActivationReason> opening_; // the activation that opens the window
};

} // namespace korvelin
