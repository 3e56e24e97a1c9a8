#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <set>

#include "platform/desktop.h"
#include "platform/win32/hidden_window.h"
#include "platform/win32/named_mutex.h"

namespace korvelin::win32 {

// The Windows desktop: message boxes, the screen through GDI and the monitors, the instance
// lock as a named mutex, hotkeys with RegisterHotKey, the taskbar entry and the tray host
// (the taskbar's notification area). Its hidden window receives the hotkeys, the session's
// end and the taskbar's restart; they run while the user-interface thread pumps messages.
// Made and used on that thread.
class Win32Desktop : public Desktop {
public:
    Win32Desktop();
    ~Win32Desktop() override;

    void showErrorBox(const std::string& title, const std::string& text) override;
    int screenPixelsPerInch() const override;
    int screenWidth() const override;
    std::vector<ScreenRect> screenAreas() const override;
    std::unique_ptr<ScreenDrawing> screenDrawing() override;
    bool acquireInstanceLock(const std::string& name) override;
    bool registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) override;
    void unregisterHotKey(int id) override;
    // Windows shows a taskbar button for a visible window that has no owner; the program's
    // windows get the hidden window as their owner, as long as the entry is off.
    void hideTaskbarEntry() override;
    void showTaskbarEntry() override;
    bool trayHostPresent() const override;
    void setTrayHostHandler(std::function<void()> onChange) override;
    // The session ends when Windows says so (WM_ENDSESSION); the program is asked to
    // terminate when its hidden window is asked to close (as taskkill does).
    void setSessionEndHandler(std::function<void()> handler) override;

    HWND window() const { return window_.handle(); }

private:
    std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);
    void checkTrayHost();

    HiddenWindow window_;
    NamedMutexLock lock_;
    std::map<int, std::function<void()>> hotKeys_;
    std::set<HWND> ownedForTaskbar_; // the windows whose taskbar entry this took away
    std::function<void()> trayHostChange_;
    bool trayHostSeen_ = false;
    std::function<void()> sessionEnd_;
    UINT taskbarCreated_ = 0;
};

} // namespace korvelin::win32
