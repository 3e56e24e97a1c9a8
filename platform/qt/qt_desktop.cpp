#include "platform/qt/qt_desktop.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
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

QtDesktop::~QtDesktop() {
    delete quitHook_;
    delete trayHostCheck_;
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

// Tray hosts come and go rarely; a look costs a round trip to the display or the session bus.
constexpr int kTrayHostCheckMs = 5000;

} // namespace

void QtDesktop::hideTaskbarEntry() { setTaskbarEntries(false); }

void QtDesktop::showTaskbarEntry() { setTaskbarEntries(true); }

bool QtDesktop::trayHostPresent() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtDesktop::setTrayHostHandler(std::function<void()> onChange) {
    delete trayHostCheck_;
    if (!onChange) return;
    trayHostCheck_ = new QTimer(qApp);
    trayHostCheck_->setInterval(kTrayHostCheckMs);
    QObject::connect(trayHostCheck_, &QTimer::timeout, trayHostCheck_,
                     [this, onChange = std::move(onChange), last = trayHostPresent()]() mutable {
                         const bool present = trayHostPresent();
                         if (present == last) return;
                         last = present;
                         onChange();
                     });
    trayHostCheck_->start();
}

void QtDesktop::setSessionEndHandler(std::function<void()> handler) { sessionEnd_ = std::move(handler); }

void QtDesktop::endSession() {
    if (sessionEnded_ || !sessionEnd_) return;
    sessionEnded_ = true;
    sessionEnd_();
}

} // namespace korvelin
