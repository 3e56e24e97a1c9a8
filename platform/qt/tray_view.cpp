#include "platform/qt/tray_view.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/qt/control_binding.h"
#include "platform/qt/pictures.h"

namespace korvelin {
namespace {

// Qt talks to tray hosts of the StatusNotifierItem kind (Plasma, the AppIndicator extension) when
// their watcher is on the session bus.
bool statusNotifierWatcherRuns() {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

// Notification servers that read markup in a balloon's body (the D-Bus notifications a
// StatusNotifierItem tray sends) would take "<", ">" and "&" of an SMS or a USSD answer as
// markup; there they are escaped so that the text shows as it came.
bool notificationsReadMarkup() {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))) return false;
    QDBusInterface server(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                          QStringLiteral("org.freedesktop.Notifications"));
    server.setTimeout(1000);
    const QDBusReply<QStringList> capabilities = server.call(QStringLiteral("GetCapabilities"));
    return capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
}

} // namespace

bool TrayView::statusNotifierHost() {
    if (!statusNotifierHost_) statusNotifierHost_ = statusNotifierWatcherRuns();
    return *statusNotifierHost_;
}

QString balloonBody(const std::string& text, bool readsMarkup) {
    // A lone CR breaks the line in a balloon (the SMS balloon puts one between sender and
    // text); Qt's balloons and notification servers break lines at LF only.
    QString body = fromCore(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!readsMarkup) return body;
    return body.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

TrayView::TrayView(TForm1& form)
    : form_(form), menu_(new QMenu), icon_(new QSystemTrayIcon(this)) {
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    fill(menu_, form_.PopupMenu1);
    icon_->setContextMenu(menu_);
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { form_.dispatcher.run([this] { form_.PopupMenu1Popup(); }); });
    // The kind of tray host is asked at the first activation, not at start: the start-up does
    // not wait for a round trip on the session bus.
    QObject::connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
        const QSystemTrayIcon::ActivationReason opening =
            statusNotifierHost() ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
        if (reason == opening) form_.dispatcher.run([this] { form_.e1Click(); });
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
        if (!balloon.text.empty()) {
            if (!markupChecked_) {
                markupBody_ = notificationsReadMarkup();
                markupChecked_ = true;
            }
            icon_->showMessage(fromCore(balloon.title), balloonBody(balloon.text, markupBody_), icon_->icon(),
                               balloon.timeoutMs);
            return;
        }
        // An empty text only takes the balloon that is showing away: Qt's own balloon goes
        // when it is asked for one with neither title nor text. A StatusNotifierItem host
        // shows notifications that Qt cannot take back, and would show an empty one.
        if (!statusNotifierHost()) icon_->showMessage(QString(), QString(), QIcon(), 0);
    };
    update();
    form_.CoolTrayIcon1.addObserver([guard = QPointer<QSystemTrayIcon>(icon_), update] {
        if (guard) update();
    });
}

} // namespace korvelin
