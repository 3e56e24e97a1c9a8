#include "platform/qt/qt_desktop.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QRegion>
#include <QScreen>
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

// The window's _NET_WM_STATE with the skip hints added; Qt keeps states it finds there when
// it maps a window, so this covers a window not mapped yet.
void addSkipHints(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state, const xcb_atom_t (&skip)[2]) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    for (xcb_atom_t hint : skip)
        if (std::find(atoms.begin(), atoms.end(), hint) == atoms.end()) atoms.push_back(hint);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

// Keeps a window off the taskbar and the pager: the property, and the request a window manager
// expects for a window already mapped.
void skipTaskbar(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip[2] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    addSkipHints(c, window, state, skip);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = 1; // add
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

QtDesktop::~QtDesktop() { delete quitHook_; }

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

void QtDesktop::hideTaskbarEntry() {
    if (!onX11()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowHandle()) skipTaskbar(c, root, static_cast<xcb_window_t>(window->winId()));
    xcb_flush(c);
}

void QtDesktop::setSessionEndHandler(std::function<void()> handler) { sessionEnd_ = std::move(handler); }

void QtDesktop::endSession() {
    if (sessionEnded_ || !sessionEnd_) return;
    sessionEnded_ = true;
    sessionEnd_();
}

} // namespace korvelin
