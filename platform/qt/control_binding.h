#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "app/controls.h"
#include "app/dispatch.h"

namespace korvelin {

// Calls `onEvent` for the events of one object, for as long as it lives; consumes the event
// when it returns true.
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<bool(QEvent*)> onEvent) : QObject(target), onEvent_(std::move(onEvent)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return onEvent_(event); }

private:
    std::function<bool(QEvent*)> onEvent_;
};

// Core text (Windows-1251) to Qt and back.
QString fromCore(const std::string& text);
std::string toCore(const QString& text);

// Runs `update` now and whenever `control` changes, for as long as `widget` exists.
void observe(Control& control, QWidget* widget, const std::function<void()>& update);

// Names `widget` after `control` and keeps its enabled and visible state (and its place, when
// the control has one) in step with the control.
void bindCommon(Control& control, QWidget* widget);

// The binders of each kind of control: model to widget on every change, user input to the
// model through `dispatcher`. `widget` is made with `parent` and returned.
QWidget* bindLabel(Clickable& label, QWidget* parent, const Dispatcher& dispatcher, Qt::Alignment alignment = {});
QWidget* bindButton(Clickable& button, QWidget* parent, const Dispatcher& dispatcher);
QWidget* bindEdit(Edit& edit, QWidget* parent, const Dispatcher& dispatcher);
QWidget* bindMemo(Memo& memo, QWidget* parent);
QWidget* bindComboBox(ComboBox& combo, QWidget* parent, const Dispatcher& dispatcher);
QWidget* bindCheckBox(CheckBox& box, QWidget* parent, const Dispatcher& dispatcher);
QWidget* bindTrackBar(TrackBar& bar, QWidget* parent, const Dispatcher& dispatcher);
QWidget* bindTimePicker(TimePicker& picker, QWidget* parent, const Dispatcher& dispatcher);
QWidget* bindPicture(Picture& picture, QWidget* parent);
QWidget* bindFrame(Frame& frame, QWidget* parent);

} // namespace korvelin
