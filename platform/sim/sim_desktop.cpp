/*
 * Stands in for the desktop in tests: error boxes are recorded, outlines are toggled in a list,
 * and hotkeys and instance locks live in a Machine reached through a shared_ptr, so a desktop
 * built from another shares them. A hotkey id belongs to one desktop, while its key combination is
 * taken for the whole machine until it is unregistered. press finds the handler by combination.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>

namespace korvelin::sim {
namespace {

// Inverting drawing: a second outline of the same rectangle takes the first away.
class SimScreenDrawing : public ScreenDrawing {
public:
    // The count of live drawings rises here and falls in the destructor, so a test can see whether
    // one is still held.
    explicit SimScreenDrawing(SimDesktop& desktop) : desktop_(desktop) { ++desktop_.screenDrawingsHeld; }
    ~SimScreenDrawing() override { --desktop_.screenDrawingsHeld; }
    void drawFocusRect(const ScreenRect& rect) override {
        ++desktop_.outlineDraws;
        auto& shown = desktop_.outlines;
        const auto it = std::find(shown.begin(), shown.end(), rect);
        if (it == shown.end()) shown.push_back(rect);
        else shown.erase(it);
    }

private:
    SimDesktop& desktop_;
};

} // namespace

SimDesktop::SimDesktop() : machine_(std::make_shared<Machine>()) {}

SimDesktop::SimDesktop(SimDesktop& other) : machine_(other.machine_) {}

void SimDesktop::showErrorBox(const std::string& title, const std::string& text) {
    messageBoxes.push_back({title, text});
}

std::unique_ptr<ScreenDrawing> SimDesktop::screenDrawing() { return std::make_unique<SimScreenDrawing>(*this); }

bool SimDesktop::acquireInstanceLock(const std::string& name) { return machine_->locks.insert(name).second; }

bool SimDesktop::registerHotKey(int id, int modifiers, char key, std::function<void()> onPress) {
    const Combination combination{modifiers, key};
    // The id is checked first so that a refused duplicate id never leaves its combination marked
    // as held; a combination held by any desktop on the machine, or by holdByAnotherProgram, is
    // refused.
    if (hotKeys_.count(id) || !machine_->heldKeys.insert(combination).second) return false;
    hotKeys_[id] = {combination, std::move(onPress)};
    return true;
}

void SimDesktop::unregisterHotKey(int id) {
    const auto it = hotKeys_.find(id);
    if (it == hotKeys_.end()) return;
    machine_->heldKeys.erase(it->second.combination);
    hotKeys_.erase(it);
}

void SimDesktop::holdByAnotherProgram(int modifiers, char key) { machine_->heldKeys.insert({modifiers, key}); }

bool SimDesktop::press(int modifiers, char key) {
    for (auto& [id, hotKey] : hotKeys_) {
        if (hotKey.combination != Combination{modifiers, key}) continue;
        const auto onPress = hotKey.onPress; // the handler may unregister its own key
        onPress();
        return true;
    }
    return false;
}

std::vector<int> SimDesktop::registeredHotKeys() const {
    std::vector<int> ids;
    for (const auto& entry : hotKeys_) ids.push_back(entry.first);
    return ids;
}

void SimDesktop::endSession() {
    // Without a handler nothing is marked, so a call made after setSessionEndHandler still runs
    // it.
    if (sessionEnded_ || !sessionEnd_) return;
    sessionEnded_ = true;
    sessionEnd_();
}

} // namespace korvelin::sim
