#pragma once

#include <QTimer>

#include "platform/qt/qt_message_loop.h"
#include "platform/sim/sim_clock.h"

namespace korvelin {

// The simulated hardware on the real clock, for the demo: work runs as Qt events.
class RealClock : public sim::SimClock {
public:
    explicit RealClock(QtMessageLoop& loop) : loop_(loop) {}
    std::int64_t now() const override { return loop_.elapsed(); }
    void at(std::int64_t timeMs, std::function<void()> work) override {
        const auto delay = timeMs - now();
        QTimer::singleShot(delay > 0 ? static_cast<int>(delay) : 0, std::move(work));
    }

private:
    QtMessageLoop& loop_;
};

} // namespace korvelin
