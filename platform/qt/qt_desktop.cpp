#include "platform/qt/qt_desktop.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/qt/control_binding.h"
#include "platform/linux/termination_signal.h"
#include "platform/linux/x11_hotkeys.h"

namespace korvelin {
namespace {

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return result;
}

// The window's _NET_WM_STATE with the skip hints added or taken out; Qt keeps states it finds
// there when it maps a window, so this covers a window not mapped yet.
void setSkipHints(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state, const xcb_atom_t (&skip)[2], bool on) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    for (xcb_atom_t hint : skip) {
        const bool there = std::find(atoms.begin(), atoms.end(), hint) != atoms.end();
        if (on && !there) atoms.push_back(hint);
        if (!on) atoms.erase(std::remove(atoms.begin(), atoms.end(), hint), atoms.end());
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

// Keeps a window off the taskbar and the pager, or puts it back: the property, and the request
// a window manager expects for a window already mapped.
void skipTaskbar(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, bool skipIt = true) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip[2] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    setSkipHints(c, window, state, skip, skipIt);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = skipIt ? 1 : 0; // add or remove
    message.data.data32[1] = skip[0];
    message.data.data32[2] = skip[1];
    message.data.data32[3] = 1; // from a normal application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// A dotted outline of one rectangle, drawn over every window. The window is shaped to the
// outline's pixels alone, so everything inside stays visible and clickable, with or without a
// compositor; hiding it leaves the screen as it was.
class OutlineWindow : public QWidget {
public:
    OutlineWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::X11BypassWindowManagerHint) {
        setObjectName(QStringLiteral("DragOutline"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void showAt(const ScreenRect& r) {
        const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
        setGeometry(area);
        const QRect inside(0, 0, area.width(), area.height());
        setMask(QRegion(inside).subtracted(QRegion(inside.adjusted(kWidth, kWidth, -kWidth, -kWidth))));
        show();
        raise();
    }

protected:
    // Black and white dots in turn: seen on any background, as an inverted outline is.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QPen dots(Qt::black, kWidth, Qt::DotLine);
        painter.setPen(dots);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    static constexpr int kWidth = 1;
};

// The outlines drawn now: a rectangle drawn a second time is taken away again.
class QtScreenDrawing : public ScreenDrawing {
public:
    void drawFocusRect(const ScreenRect& rect) override {
        const auto drawn = std::find_if(outlines_.begin(), outlines_.end(), [&](const auto& o) { return o.first == rect; });
        if (drawn != outlines_.end()) {
            drawn->second->hide();
            spare_ = std::move(drawn->second);
            outlines_.erase(drawn);
            return;
        }
        auto window = spare_ ? std::move(spare_) : std::make_unique<OutlineWindow>();
        window->showAt(rect);
        outlines_.emplace_back(rect, std::move(window));
    }

private:
    std::vector<std::pair<ScreenRect, std::unique_ptr<OutlineWindow>>> outlines_;
    std::unique_ptr<OutlineWindow> spare_; // the window of the outline just taken away, for the next
};

} // namespace

QtDesktop::QtDesktop(std::string lockFolder) : lock_(std::move(lockFolder)) {
    if (onX11()) hotKeys_ = std::make_unique<X11HotKeys>();
    // The session manager's commit-data request may still be cancelled; the session really
    // ends when the platform asks the application to terminate (the Quit event).
    quitHook_ = new EventHook(qApp, [this](QEvent* event) {
        if (event->type() != QEvent::Quit || !sessionEnd_) return false;
        endSession();
        return true;
    });
    termination_ = std::make_unique<TerminationSignal>([this] { endSession(); });
}

// The message box's own event loop keeps timers, receive events and hotkeys running.
void QtDesktop::showErrorBox(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, fromCore(title), fromCore(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

int QtDesktop::screenPixelsPerInch() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

int QtDesktop::screenWidth() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

std::vector<ScreenRect> QtDesktop::screenAreas() const {
    std::vector<ScreenRect> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    std::stable_partition(screens.begin(), screens.end(), [](QScreen* s) { return s == QGuiApplication::primaryScreen(); });
    for (const QScreen* screen : screens) {
        const QRect a = screen->availableGeometry();
        areas.push_back({a.x(), a.y(), a.x() + a.width(), a.y() + a.height()});
    }
    return areas;
}

std::unique_ptr<ScreenDrawing> QtDesktop::screenDrawing() { return std::make_unique<QtScreenDrawing>(); }

bool QtDesktop::acquireInstanceLock(const std::string& name) { return lock_.acquire(name); }

bool QtDesktop::registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) {
    return hotKeys_ && hotKeys_->grab(id, modifiers, key, std::move(onPress));
}

void QtDesktop::unregisterHotKey(int id) {
    if (hotKeys_) hotKeys_->ungrab(id);
}

namespace {

void setTaskbarEntries(bool shown) {
    if (!onX11()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowHandle())
            skipTaskbar(c, root, static_cast<xcb_window_t>(window->winId()), !shown);
    xcb_flush(c);
}

} // namespace

void QtDesktop::hideTaskbarEntry() { setTaskbarEntries(false); }

void QtDesktop::showTaskbarEntry() { setTaskbarEntries(true); }

bool QtDesktop::trayHostPresent() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Tells when a tray host may have come or gone, so that the tray is looked at only then and an
// idle program polls nothing: on X11 a host announces itself with a MANAGER message to the root
// window (Qt's connection listens there already) and goes with its selection window; a host on
// the session bus comes and goes with the status notifier watcher's name.
class QtDesktop::TrayHostWatch : public QAbstractNativeEventFilter {
public:
    explicit TrayHostWatch(std::function<void()> maybeChanged) : maybeChanged_(std::move(maybeChanged)) {
        if (auto* x11 = onX11() ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            x11_ = x11->connection();
            selection_ = atom(x11_, ("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber())).c_str());
            manager_ = atom(x11_, "MANAGER");
            watchOwner();
            qApp->installNativeEventFilter(this);
        }
        bus_ = std::make_unique<QDBusServiceWatcher>(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                     QDBusConnection::sessionBus(),
                                                     QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(bus_.get(), &QDBusServiceWatcher::serviceOwnerChanged, bus_.get(), [this] { maybeChanged_(); });
    }
    ~TrayHostWatch() override {
        if (x11_) qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7f;
        if (kind == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (m->type != manager_ || m->format != 32 || m->data.data32[1] != selection_) return false;
            watchOwner();
            lookLater();
        } else if (kind == XCB_DESTROY_NOTIFY) {
            if (owner_ == XCB_NONE || reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != owner_)
                return false;
            owner_ = XCB_NONE;
            lookLater();
        }
        return false; // Qt's own tray icon follows the host through the same events
    }

private:
    // After Qt's own tray tracker has seen the event: until then it answers from the host it knew.
    void lookLater() {
        QMetaObject::invokeMethod(bus_.get(), [this] { maybeChanged_(); }, Qt::QueuedConnection);
    }

    // The screen of $DISPLAY (":0.1" is screen 1), whose tray Qt's icon docks in.
    static int screenNumber() {
        const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
        const std::size_t dot = display.rfind('.');
        if (dot == std::string::npos || dot < display.rfind(':')) return 0;
        return std::atoi(display.c_str() + dot + 1);
    }

    // Asks for the DestroyNotify of the host's selection window; one that is gone already
    // fails the request and counts as no host.
    void watchOwner() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(x11_, xcb_get_selection_owner(x11_, selection_), nullptr);
        owner_ = reply ? reply->owner : xcb_window_t{XCB_NONE};
        free(reply);
        if (owner_ == XCB_NONE) return;
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (xcb_generic_error_t* error =
                xcb_request_check(x11_, xcb_change_window_attributes_checked(x11_, owner_, XCB_CW_EVENT_MASK, &mask))) {
            free(error);
            owner_ = XCB_NONE;
        }
    }

    std::function<void()> maybeChanged_;
    xcb_connection_t* x11_ = nullptr;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_NONE;
    std::unique_ptr<QDBusServiceWatcher> bus_;
};

QtDesktop::~QtDesktop() { delete quitHook_; }

void QtDesktop::setTrayHostHandler(std::function<void()> onChange) {
    trayHostWatch_.reset();
    if (!onChange) return;
    trayHostWatch_ = std::make_unique<TrayHostWatch>([this, onChange = std::move(onChange), last = trayHostPresent()]() mutable {
        const bool present = trayHostPresent();
        if (present == last) return;
        last = present;
        onChange();
    });
}

void QtDesktop::setSessionEndHandler(std::function<void()> handler) { sessionEnd_ = std::move(handler); }

void QtDesktop::endSession() {
    if (sessionEnd_) sessionEnd_();
}

} // namespace korvelin
