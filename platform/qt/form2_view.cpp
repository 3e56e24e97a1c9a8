#include "platform/qt/form2_view.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QMouseEvent>

#include "platform/qt/control_binding.h"
#include "platform/qt/fonts.h"

namespace korvelin {
namespace {

// A colour value's blue-green-red order to Qt's colour.
QColor colorOf(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void paint(QWidget* widget, QPalette::ColorRole role, std::uint32_t bgr) {
    QPalette palette = widget->palette();
    palette.setColor(role, colorOf(bgr));
    widget->setPalette(palette);
}

MouseButton buttonOf(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton) return MouseButton::Left;
    if (event.button() == Qt::RightButton) return MouseButton::Right;
    return MouseButton::Middle;
}

// A label sized to its text. One anchored at its right edge grows to the left as its text
// gets longer, the way the value labels keep their column.
void sizeToText(QLabel* label, const Control& control, bool anchoredRight) {
    const Bounds& design = control.bounds();
    const int width = label->sizeHint().width();
    const int left = anchoredRight ? design.left + design.width - width : design.left;
    label->setGeometry(left, design.top, width, design.height);
}

} // namespace

Form2View::Form2View(TForm2& form, const Dispatcher& dispatcher) : form_(form), dispatcher_(dispatcher) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAutoFillBackground(true);
    paint(this, QPalette::Window, TForm2::kWindowColor);
    setFont(designFont("MS Sans Serif", TForm2::kFontPixels));
    buildControls();
    bindWindow();
    // The main window stays on top too, and of two such windows the one raised last is above:
    // this one goes back over every other window of the program that is raised or activated.
    qApp->installEventFilter(this);
}

bool Form2View::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::ZOrderChange && type != QEvent::Show) return false;
    if (watched == this || !watched->isWidgetType()) return false;
    const auto* window = static_cast<QWidget*>(watched);
    // Menus and tooltips open over everything and go again by themselves.
    const Qt::WindowType kind = window->windowType();
    if (!window->isWindow() || kind == Qt::Popup || kind == Qt::ToolTip || !isVisible() || raisePending_) return false;
    raisePending_ = true;
    QTimer::singleShot(0, this, [this] {
        raisePending_ = false;
        if (isVisible()) raise();
    });
    return false;
}

void Form2View::buildControls() {
    TForm2& f = form_;
    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    paint(panel, QPalette::Window, TForm2::kPanelColor);
    bindCommon(f.Panel1, panel);
    forwardMouse(f.Panel1, panel);

    QWidget* signal = bindPicture(f.Image5, panel);
    forwardMouse(f.Image5, signal);

    const std::pair<Label*, bool> labels[] = {
        {&f.Label1, false}, {&f.Label3, true}, {&f.Label2, false}, {&f.Label4, true},
        {&f.Label5, false}, {&f.Label6, true}, {&f.Label8, false}, {&f.Label9, true}, {&f.todayLine, false},
    };
    for (const auto& [boundLabel, anchoredRight] : labels) {
        Label* label = boundLabel; // clang 14 cannot capture a structured binding in a lambda
        auto* widget = static_cast<QLabel*>(
            bindLabel(*label, panel, dispatcher_, anchoredRight ? Qt::AlignRight : Qt::AlignLeft));
        widget->setFont(designFont("Tahoma", TForm2::kFontPixels));
        paint(widget, QPalette::WindowText, TForm2::kLabelColor);
        observe(*label, widget, [label, widget, right = anchoredRight] { sizeToText(widget, *label, right); });
        forwardMouse(*label, widget);
    }
}

// The widget pressed keeps the mouse until the release, so a drag's moves and release come
// to the control where it began, in that control's coordinates.
void Form2View::forwardMouse(Control& control, QWidget* widget) {
    new EventHook(widget, [this, &control](QEvent* event) {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        const auto& mouse = *static_cast<QMouseEvent*>(event);
        const QPoint at = mouse.position().toPoint();
        dispatcher_.run([&] {
            if (type == QEvent::MouseMove) {
                if (control.onMouseMove) control.onMouseMove(at.x(), at.y());
            } else if (type == QEvent::MouseButtonRelease) {
                if (control.onMouseUp) control.onMouseUp(buttonOf(mouse), at.x(), at.y());
            } else if (control.onMouseDown) {
                control.onMouseDown(buttonOf(mouse), at.x(), at.y());
            }
        });
        return true;
    });
}

void Form2View::bindWindow() {
    setObjectName(QStringLiteral("Form2"));
    observe(form_.Form2, this, [this] {
        const Form& model = form_.Form2;
        setWindowTitle(fromCore(model.text()));
        const Bounds& b = model.bounds();
        setGeometry(b.left, b.top, b.width, b.height);
        // Without a compositor the window stays opaque; nothing to tell the user.
        setWindowOpacity(model.opacity() / 255.0);
        if (model.visible() && !isVisible()) {
            show();
            raise();
        }
        if (!model.visible() && isVisible()) hide();
    });
}

} // namespace korvelin
