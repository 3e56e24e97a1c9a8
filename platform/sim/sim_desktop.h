#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace korvelin::sim {

// The desktop of the simulated machine: message boxes are recorded, hotkeys are pressed by the
// test, the session end is triggered by the test. Two desktops that share a machine see each
// other's instance locks and hotkeys, as two processes of one user would.
class SimDesktop : public Desktop {
public:
    struct MessageBox {
        std::string title;
        std::string text;
    };

    SimDesktop();
    // A desktop for a second process on the same machine as `other`.
    explicit SimDesktop(SimDesktop& other);

    void showErrorBox(const std::string& title, const std::string& text) override;
    int screenPixelsPerInch() const override { return pixelsPerInch; }
    int screenWidth() const override { return width; }
    std::vector<ScreenRect> screenAreas() const override { return screens; }
    std::unique_ptr<ScreenDrawing> screenDrawing() override;
    bool acquireInstanceLock(const std::string& name) override;
    bool registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) override;
    void unregisterHotKey(int id) override;
    void hideTaskbarEntry() override { ++taskbarHides; }
    void setSessionEndHandler(std::function<void()> handler) override { sessionEnd_ = std::move(handler); }

    // --- for tests ---
    int pixelsPerInch = 96;
    int width = 1024;
    std::vector<MessageBox> messageBoxes;   // every box shown, in order
    int taskbarHides = 0;
    std::vector<ScreenRect> screens{{0, 0, 1024, 768}};
    // Outlines on the screen now: drawn an odd number of times, in the order first drawn.
    std::vector<ScreenRect> outlines;
    int outlineDraws = 0;
    int screenDrawingsHeld = 0;
    // Another program holds this combination: registering it fails.
    void holdByAnotherProgram(int modifiers, char key);
    // Presses a key combination; true when a hotkey of this desktop ran.
    bool press(int modifiers, char key);
    // The ids registered now, in order.
    std::vector<int> registeredHotKeys() const;
    // The session ends (SIGTERM, the session manager); the handler runs once however often.
    void endSession();
    // The instance lock names held on the machine.
    const std::set<std::string>& heldLocks() const { return machine_->locks; }

private:
    using Combination = std::pair<int, char>;
    struct Machine {
        std::set<std::string> locks;
        std::set<Combination> heldKeys;
    };
    struct HotKey {
        Combination combination;
        std::function<void()> onPress;
    };

    std::shared_ptr<Machine> machine_;
    std::map<int, HotKey> hotKeys_;
    std::function<void()> sessionEnd_;
    bool sessionEnded_ = false;
};

} // namespace korvelin::sim
