#include "platform/qt/tray_view.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/qt/control_binding.h"
#include "platform/qt/pictures.h"

namespace korvelin {
namespace {

// Tray hosts of the StatusNotifierItem kind (Plasma, the AppIndicator extension) report a single
// activation and never a double click; Qt talks to them when their watcher is on the session bus.
bool trayHostReportsNoDoubleClick() {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

TrayView::TrayView(TForm1& form) : form_(form), menu_(new QMenu), icon_(new QSystemTrayIcon(this)) {
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    fill(menu_, form_.PopupMenu1);
    icon_->setContextMenu(menu_);
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { form_.dispatcher.run([this] { form_.PopupMenu1Popup(); }); });
    // The kind of tray host is asked at the first activation, not at start: the start-up does
    // not wait for a round trip on the session bus.
    QObject::connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        if (!opening_)
            opening_ = trayHostReportsNoDoubleClick() ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
        if (reason == *opening_) form_.dispatcher.run([this] { form_.e1Click(); });
    });
    bindIcon();
}

TrayView::~TrayView() { delete menu_; }

void TrayView::fill(QMenu* menu, const std::vector<MenuItem*>& items) {
    for (MenuItem* item : items) {
        if (item->items.empty()) {
            bindItem(*item, menu);
            continue;
        }
        auto* submenu = new QMenu(menu);
        submenu->setObjectName(QString::fromStdString(item->name()));
        fill(submenu, item->items);
        QAction* action = submenu->menuAction();
        menu->addAction(action);
        const auto update = [submenu, item] {
            submenu->setTitle(fromCore(item->text()));
            submenu->setEnabled(item->enabled());
            submenu->menuAction()->setVisible(item->visible());
        };
        update();
        item->addObserver([guard = QPointer<QMenu>(submenu), update] {
            if (guard) update();
        });
    }
}

// A separator is an item whose caption is "-"; a check mark is drawn only while the item is
// checked, as a plain menu does.
QAction* TrayView::bindItem(MenuItem& item, QMenu* menu) {
    auto* action = new QAction(menu);
    action->setObjectName(QString::fromStdString(item.name()));
    menu->addAction(action);
    const auto update = [&item, action] {
        action->setSeparator(item.isSeparator());
        action->setText(item.isSeparator() ? QString() : fromCore(item.text()));
        action->setEnabled(item.enabled());
        action->setVisible(item.visible());
        action->setCheckable(item.checked());
        action->setChecked(item.checked());
    };
    update();
    item.addObserver([guard = QPointer<QAction>(action), update] {
        if (guard) update();
    });
    QObject::connect(action, &QAction::triggered, this, [this, &item, update] {
        form_.dispatcher.run([&item] { item.click(); });
        update(); // Qt toggled the mark itself; the model says what it is
    });
    return action;
}

void TrayView::bindIcon() {
    const TrayIcon& tray = form_.CoolTrayIcon1;
    const auto update = [this, &tray] {
        icon_->setIcon(iconNamed(tray.icon()));
        icon_->setToolTip(fromCore(tray.text()));
        icon_->setVisible(tray.visible());
        const TrayIcon::Balloon& balloon = tray.balloon();
        if (balloon.serial == balloonSerial_) return;
        balloonSerial_ = balloon.serial;
        // An empty text only takes the shown balloon away, so there is nothing to show.
        if (!balloon.text.empty())
            icon_->showMessage(fromCore(balloon.title), fromCore(balloon.text), icon_->icon(), balloon.timeoutMs);
    };
    update();
    form_.CoolTrayIcon1.addObserver([guard = QPointer<QSystemTrayIcon>(icon_), update] {
        if (guard) update();
    });
}

} // namespace korvelin
