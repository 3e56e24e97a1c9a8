#pragma once

#include <functional>
#include <memory>
#include <string>

namespace korvelin {

// System-wide hotkeys on an X11 display: passive grabs of the key on the root window under
// every combination of NumLock and CapsLock, on an X connection of their own whose events
// reach the user-interface thread through a socket notifier (so they also arrive while a wait
// processes messages). Needs a QCoreApplication.
class X11HotKeys {
public:
    // Connects to `display` ($DISPLAY when empty). Without a display every grab fails quietly.
    explicit X11HotKeys(const std::string& display = {});
    ~X11HotKeys();
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    bool connected() const;
    // Grabs `key` (an upper-case letter or a digit) with the modifiers of platform/desktop.h.
    // A combination another client holds is left out; true when at least one was taken.
    bool grab(int id, int modifiers, char key, std::function<void()> onPress);
    // Nothing when `id` is not grabbed.
    void ungrab(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvelin
