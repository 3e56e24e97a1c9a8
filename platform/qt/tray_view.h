#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <optional>

#include "app/form1.h"

class QAction;
class QMenu;

namespace korvelin {

// A balloon's text as the desktop is given it: line breaks as LF, and where the desktop's
// notifications read markup, "&", "<" and ">" escaped so that a text from outside (an SMS, a
// USSD answer) shows as it came.
QString balloonBody(const std::string& text, bool readsMarkup);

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
    // Such a host reports a single activation and never a double click, and keeps its
    // notifications out of Qt's reach.
    std::optional<bool> statusNotifierHost_; // asked once, when first needed
    bool statusNotifierHost();
    int balloonSerial_ = 0;
    bool markupChecked_ = false; // asked the notification server once, at the first balloon
    bool markupBody_ = false;
};

} // namespace korvelin
