#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvelin {

// A rectangle of the screen by its edges; right and bottom lie just outside it.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Drawing over everything on the screen, held from its creation to its destruction.
class ScreenDrawing {
public:
    virtual ~ScreenDrawing() = default;
    // A dotted outline that inverts what lies under it: drawing the same rectangle a second
    // time removes it and leaves no trace.
    virtual void drawFocusRect(const ScreenRect& rect) = 0;
};

// The desktop the program lives on: message boxes, the screen, the single-instance lock,
// system-wide hotkeys, the taskbar and the end of the user's session. Texts are the core's
// Windows-1251 text.
class Desktop {
public:
    // Hotkey modifiers, combined with |.
    static constexpr int kAlt = 1;

    virtual ~Desktop() = default;

    // A modal message box with a stop icon and one OK button. Receive events, timers and
    // hotkeys keep running while it is open; returns when the user has closed it.
    virtual void showErrorBox(const std::string& title, const std::string& text) = 0;

    // The primary screen's logical pixels per inch and its width in pixels.
    virtual int screenPixelsPerInch() const = 0;
    virtual int screenWidth() const = 0;
    // The work areas of all screens, the primary first; empty where they are not known.
    virtual std::vector<ScreenRect> screenAreas() const { return {}; }
    // Drawing on the whole screen; nothing where the desktop cannot draw there.
    virtual std::unique_ptr<ScreenDrawing> screenDrawing() { return nullptr; }

    // Takes the lock named `name` for this user, held until the process ends. False when
    // another process already holds it.
    virtual bool acquireInstanceLock(const std::string& name) = 0;

    // Registers the system-wide key `modifiers` + `key` under `id`; `key` is an upper-case
    // letter or a digit. `onPress` runs on the user-interface thread, while it processes
    // messages. False when nothing could be registered (another program holds the key, or the
    // desktop has no system-wide hotkeys); the other hotkeys are not affected.
    virtual bool registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) = 0;
    // Nothing when `id` is not registered.
    virtual void unregisterHotKey(int id) = 0;

    // Keeps the program's windows off the taskbar and the pager.
    virtual void hideTaskbarEntry() = 0;

    // `handler` runs once, on the user-interface thread, when the session ends or the program
    // is asked to terminate.
    virtual void setSessionEndHandler(std::function<void()> handler) = 0;
};

} // namespace korvelin
