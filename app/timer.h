#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/dispatch.h"
#include "platform/message_loop.h"

namespace korvelin {

// A window timer: ticks every `interval` ms while enabled, on the user-interface thread.
// Starting a running timer keeps its period; stopping a stopped one does nothing.
class Timer {
public:
    Timer(std::string name, int intervalMs, bool enabledAtCreation)
        : name_(std::move(name)), interval_(intervalMs), enabled_(enabledAtCreation) {}

    // Binds the timer to the message loop; from then on ticks run through the dispatcher.
    void attach(MessageLoop& loop, const Dispatcher& dispatcher);

    const std::string& name() const { return name_; }
    int interval() const { return interval_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    std::function<void()> onTimer;

private:
    std::string name_;
    int interval_;
    bool enabled_;
    std::unique_ptr<LoopTimer> loopTimer_;
};

} // namespace korvelin
