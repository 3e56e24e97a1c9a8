#pragma once

#include <QWidget>

#include "app/dispatch.h"
#include "traffic_window/form2.h"

namespace korvelin {

// The traffic window on screen: borderless, above other windows, off the taskbar, and never
// activated by a click, so the window the user works in keeps the keyboard. Every control
// passes its mouse presses, moves and releases to the model, which drags the window.
class Form2View : public QWidget {
public:
    Form2View(TForm2& form, const Dispatcher& dispatcher);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void forwardMouse(Control& control, QWidget* widget);
    void bindWindow();

    TForm2& form_;
    const Dispatcher& dispatcher_;
    bool raisePending_ = false;
};

} // namespace korvelin
