#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QWidget>

#include <functional>

#include "platform/qt/form1_view.h"

// Skips a test that needs the real keyboard and mouse (an X display driven by xdotool) where
// there are none; on CI, where every tool is installed, a missing xdotool is a fault of the set-up.
#define KORVELIN_REQUIRE_X11_AND_XDOTOOL()                                                      \
    do {                                                                                        \
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X display";           \
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) {                              \
            if (qEnvironmentVariableIsSet("CI")) FAIL() << "xdotool missing";                   \
            GTEST_SKIP() << "xdotool missing";                                                  \
        }                                                                                       \
    } while (0)

namespace korvelin::test_support {

// The one application object of the GUI tests. Without a display the views run offscreen.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "korvelin_gui_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made once and never destroyed: Qt's own statics are gone by the time static objects are.
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        QApplication::setStyle("Fusion");
        made->setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *app;
}

// Processes events until `done` or `timeoutMs` have passed.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Screenshots are kept in gui-artefacts/ of the test folder.
inline void saveArtefact(QWidget& widget, const QString& name) {
    QDir().mkpath("gui-artefacts");
    EXPECT_TRUE(widget.grab().save("gui-artefacts/" + name + ".png"));
}

// A key pressed and released on `target`, as the keyboard would send it; `text` is what the key
// types (empty for keys that type nothing).
inline void pressKey(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers held = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, held, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, held, text);
    QCoreApplication::sendEvent(target, &up);
}

// The view's widget of that object name, of that type.
template <class W = QWidget>
W* child(QWidget& root, const char* name) {
    if (auto* window = dynamic_cast<Form1View*>(&root)) window->buildAllPages();
    W* widget = root.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace korvelin::test_support
