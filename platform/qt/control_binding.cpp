#include "platform/qt/control_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>

#include "app/text.h"
#include "platform/qt/pictures.h"

namespace korvelin {
namespace {

QString memoText(const std::string& text) {
    return fromCore(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The character a key press types, as a Windows edit sees it: Ctrl with a letter types a
// control character (Ctrl+V is 22), Backspace types 8, and keys that type nothing there (Tab,
// Delete, arrows, Alt combinations) give 0 and are left to the widget.
char typedCharacter(const QKeyEvent& key) {
    const auto held = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ControlModifier && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        return static_cast<char>(key.key() - Qt::Key_A + 1);
    if (held) return 0;
    if (key.key() == Qt::Key_Backspace) return '\b';
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return '\r';
    const std::string typed = toCore(key.text());
    if (typed.size() != 1 || static_cast<unsigned char>(typed[0]) < 0x20 || typed[0] == 0x7F) return 0;
    return typed[0];
}

// A typed character goes through the edit's key filter first: dropped, kept, or replaced.
void filterKeys(Edit& edit, QLineEdit* line, const Dispatcher& dispatcher) {
    new EventHook(line, [&edit, &dispatcher, line](QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        const char typed = typedCharacter(*static_cast<QKeyEvent*>(event));
        if (typed == 0) return false;
        char accepted = 0;
        edit.selStart = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        dispatcher.run([&] { accepted = edit.onKeyPress(typed); });
        if (accepted == typed) return false;
        if (accepted == '\b') line->backspace();
        else if (accepted != 0) line->insert(fromCore(std::string(1, accepted)));
        edit.setText(toCore(line->text()));
        return true;
    });
}

} // namespace

QString fromCore(const std::string& text) { return QString::fromStdString(toUtf8(text)); }

std::string toCore(const QString& text) { return ansi(text.toStdString()); }

void observe(Control& control, QWidget* widget, const std::function<void()>& update) {
    update();
    control.addObserver([guard = QPointer<QWidget>(widget), update] {
        if (guard) update();
    });
}

void bindCommon(Control& control, QWidget* widget) {
    widget->setObjectName(QString::fromStdString(control.name()));
    observe(control, widget, [&control, widget] {
        widget->setEnabled(control.enabled());
        // Placed before it is shown: a child shown unplaced is first sized to its contents,
        // which lays out its text in the default font, loading that font for nothing.
        const Bounds& b = control.bounds();
        if (b.width > 0 && b.height > 0) widget->setGeometry(b.left, b.top, b.width, b.height);
        widget->setVisible(control.visible());
    });
}

QWidget* bindLabel(Clickable& label, QWidget* parent, const Dispatcher& dispatcher, Qt::Alignment alignment) {
    auto* widget = new QLabel(parent);
    widget->setAlignment(alignment | Qt::AlignVCenter);
    bindCommon(label, widget);
    observe(label, widget, [&label, widget] { widget->setText(fromCore(label.text())); });
    // The check boxes' captions are labels of their own that click their box.
    new EventHook(widget, [&label, &dispatcher, widget](QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease || !widget->isEnabled()) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        dispatcher.run([&label] { label.click(); });
        return false;
    });
    return widget;
}

QWidget* bindButton(Clickable& button, QWidget* parent, const Dispatcher& dispatcher) {
    auto* widget = new QPushButton(parent);
    bindCommon(button, widget);
    observe(button, widget, [&button, widget] { widget->setText(fromCore(button.text())); });
    QObject::connect(widget, &QPushButton::clicked, widget, [&button, &dispatcher] {
        dispatcher.run([&button] { button.click(); });
    });
    return widget;
}

QWidget* bindEdit(Edit& edit, QWidget* parent, const Dispatcher& dispatcher) {
    auto* widget = new QLineEdit(parent);
    bindCommon(edit, widget);
    widget->setEchoMode(edit.masked ? QLineEdit::Password : QLineEdit::Normal);
    widget->setReadOnly(edit.readOnly);
    observe(edit, widget, [&edit, widget] {
        const QString text = fromCore(edit.text());
        if (widget->text() != text) widget->setText(text); // setText moves the cursor
        widget->setToolTip(edit.hintShown() ? fromCore(edit.hint) : QString());
    });
    if (edit.onMouseMove) {
        widget->setMouseTracking(true);
        new EventHook(widget, [&edit, &dispatcher](QEvent* event) {
            if (event->type() == QEvent::MouseMove) dispatcher.run([&edit] { edit.onMouseMove(); });
            return false;
        });
    }
    QObject::connect(widget, &QLineEdit::textEdited, widget, [&edit, &dispatcher](const QString& text) {
        dispatcher.run([&] { edit.setText(toCore(text)); });
    });
    if (edit.onKeyPress) filterKeys(edit, widget, dispatcher);
    return widget;
}

// Memos are shown, not typed into: the device information and the hidden state texts.
QWidget* bindMemo(Memo& memo, QWidget* parent) {
    auto* widget = new QPlainTextEdit(parent);
    bindCommon(memo, widget);
    widget->setReadOnly(true);
    observe(memo, widget, [&memo, widget] {
        const QString text = memoText(memo.text());
        if (widget->toPlainText() != text) widget->setPlainText(text);
    });
    return widget;
}

QWidget* bindComboBox(ComboBox& combo, QWidget* parent, const Dispatcher& dispatcher) {
    auto* widget = new QComboBox(parent);
    widget->setEditable(true);
    widget->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : combo.items) widget->addItem(fromCore(item));
    bindCommon(combo, widget);
    observe(combo, widget, [&combo, widget] {
        const QString text = fromCore(combo.text());
        if (widget->currentText() != text) widget->setEditText(text);
    });
    QObject::connect(widget, &QComboBox::currentTextChanged, widget, [&combo, &dispatcher](const QString& text) {
        if (toCore(text) != combo.text()) dispatcher.run([&] { combo.setText(toCore(text)); });
    });
    return widget;
}

QWidget* bindCheckBox(CheckBox& box, QWidget* parent, const Dispatcher& dispatcher) {
    auto* widget = new QCheckBox(parent);
    bindCommon(box, widget);
    observe(box, widget, [&box, widget] {
        const QSignalBlocker quiet(widget);
        widget->setChecked(box.checked());
    });
    QObject::connect(widget, &QCheckBox::clicked, widget, [&box, &dispatcher, widget](bool on) {
        dispatcher.run([&] { box.setChecked(on); });
        widget->setChecked(box.checked()); // the handler may have said otherwise
    });
    return widget;
}

QWidget* bindTrackBar(TrackBar& bar, QWidget* parent, const Dispatcher& dispatcher) {
    auto* widget = new QSlider(Qt::Horizontal, parent);
    widget->setRange(bar.min(), bar.max());
    widget->setTickPosition(QSlider::TicksBelow);
    widget->setTickInterval((bar.max() - bar.min()) / 10);
    bindCommon(bar, widget);
    observe(bar, widget, [&bar, widget] {
        const QSignalBlocker quiet(widget);
        widget->setValue(bar.position());
    });
    QObject::connect(widget, &QSlider::valueChanged, widget, [&bar, &dispatcher](int value) {
        dispatcher.run([&] { bar.setPosition(value); });
    });
    return widget;
}

// Hours, minutes and seconds are typed or stepped with the arrows one section at a time; a
// section stepped past its end wraps round. A click selects the section under the mouse, so
// that typing replaces it, as a Windows time picker does: typed into a full section, digits
// would be refused.
QWidget* bindTimePicker(TimePicker& picker, QWidget* parent, const Dispatcher& dispatcher) {
    auto* widget = new QTimeEdit(parent);
    widget->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    widget->setWrapping(true);
    // The release reaches the picker or its inner line, depending on where the press went.
    for (QObject* target : {static_cast<QObject*>(widget), static_cast<QObject*>(widget->findChild<QLineEdit*>())}) {
        if (!target) continue;
        new EventHook(target, [widget](QEvent* event) {
            if (event->type() != QEvent::MouseButtonRelease) return false;
            QTimer::singleShot(0, widget, [widget] { widget->setSelectedSection(widget->currentSection()); });
            return false;
        });
    }
    bindCommon(picker, widget);
    observe(picker, widget, [&picker, widget] {
        // Setting the time the widget already has would end the typing in its section.
        const QTime time = QTime(0, 0).addSecs(picker.seconds());
        if (widget->time() == time) return;
        const QSignalBlocker quiet(widget);
        widget->setTime(time);
    });
    QObject::connect(widget, &QTimeEdit::timeChanged, widget, [&picker, &dispatcher](QTime time) {
        dispatcher.run([&] { picker.setSeconds(QTime(0, 0).secsTo(time)); });
    });
    return widget;
}

QWidget* bindPicture(Picture& picture, QWidget* parent) {
    auto* widget = new QLabel(parent);
    bindCommon(picture, widget);
    observe(picture, widget, [&picture, widget] { widget->setPixmap(pictureNamed(picture.picture())); });
    return widget;
}

QWidget* bindFrame(Frame& frame, QWidget* parent) {
    auto* widget = new QFrame(parent);
    widget->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bindCommon(frame, widget);
    return widget;
}

} // namespace korvelin
