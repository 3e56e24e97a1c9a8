/*
 * Ties a Timer to a loop timer, started at attach or whenever it becomes enabled, stopped when
 * disabled.
 */
#include "app/timer.h"

namespace korvelin {

void Timer::attach(MessageLoop& loop, const Dispatcher& dispatcher) {
    loopTimer_ = loop.createTimer([this, &dispatcher] {
        if (enabled_ && onTimer) dispatcher.run(onTimer);
    });
    if (enabled_) loopTimer_->start(interval_);
}

void Timer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // Before attach only the flag changes; attach then starts the loop timer if it is enabled.
    if (!loopTimer_) return;
    if (on)
        loopTimer_->start(interval_);
    else
        loopTimer_->stop();
}

} // namespace korvelin
