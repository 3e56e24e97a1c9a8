#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/linux/instance_lock.h"

namespace korvelin {

class X11HotKeys;
class TerminationSignal;

// The desktop under Qt on Linux: Qt message boxes and screens; the instance lock as a file
// lock in `lockFolder`; hotkeys as X11 key grabs when the application runs on X11 (none on
// Wayland or offscreen); the session's end from SIGTERM and from the platform's request to
// terminate the application; the tray host as Qt's tray icon sees it, looked at again when the
// display or the session bus says one came or went. Needs a QApplication.
class QtDesktop : public Desktop {
public:
    explicit QtDesktop(std::string lockFolder);
    ~QtDesktop() override;

    void showErrorBox(const std::string& title, const std::string& text) override;
    int screenPixelsPerInch() const override;
    int screenWidth() const override;
    std::vector<ScreenRect> screenAreas() const override;
    std::unique_ptr<ScreenDrawing> screenDrawing() override;
    bool acquireInstanceLock(const std::string& name) override;
    bool registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) override;
    void unregisterHotKey(int id) override;
    void hideTaskbarEntry() override;
    void showTaskbarEntry() override;
    bool trayHostPresent() const override;
    void setTrayHostHandler(std::function<void()> onChange) override;
    void setSessionEndHandler(std::function<void()> handler) override;

private:
    void endSession();
    class TrayHostWatch;

    FileInstanceLock lock_;
    std::unique_ptr<X11HotKeys> hotKeys_;
    std::unique_ptr<TerminationSignal> termination_;
    QPointer<QObject> quitHook_; // a child of the application object, removed with the desktop
    std::function<void()> sessionEnd_;
    std::unique_ptr<TrayHostWatch> trayHostWatch_;
};

} // namespace korvelin
