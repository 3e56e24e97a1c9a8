/*
 * Runs the simulated message loop on virtual time. Work waits in a map ordered by due time and
 * then by scheduling order, so messages due at the same moment run in the order they were queued.
 * runFor and runUntilQuit move the clock to each due message in turn and run it, while
 * processMessages runs only what is due by now. SimLoopTimer uses the same queue: it reschedules
 * itself on each tick and reaches its state through a weak pointer.
 */
#include "platform/sim/sim_loop.h"

namespace korvelin::sim {

// A repeating timer: each tick schedules the next one interval later. A tick is dropped when
// the timer was stopped or restarted after it was scheduled (generation mismatch).
class SimLoopTimer : public LoopTimer {
public:
    SimLoopTimer(SimLoop& loop, std::function<void()> onTick)
        : loop_(loop), state_(std::make_shared<State>()) {
        state_->onTick = std::move(onTick);
    }
    // Bumping the generation makes every tick still queued return at once instead of firing.
    ~SimLoopTimer() override { ++state_->generation; }

    void start(int intervalMs) override {
        if (state_->running) return;
        state_->running = true;
        // A zero or negative interval becomes 1 ms, so a tick is never rescheduled at its own due
        // time.
        state_->interval = intervalMs > 0 ? intervalMs : 1;
        schedule(loop_.now() + state_->interval, ++state_->generation);
    }
    void stop() override {
        state_->running = false;
        ++state_->generation;
    }

private:
    struct State {
        std::function<void()> onTick;
        bool running = false;
        int interval = 0;
        std::uint64_t generation = 0;
    };

    void schedule(std::int64_t due, std::uint64_t generation) {
        std::weak_ptr<State> weak = state_;
        loop_.at(due, [this, weak, due, generation] {
            auto state = weak.lock();
            if (!state || state->generation != generation) return;
            // The next tick is due one interval after this one; ticks missed while the thread
            // was busy are coalesced into one, as window timers are.
            std::int64_t next = due + state->interval;
            // Example: with interval 100, a tick due at 1000 that runs at 1350 would reschedule
            // for 1100, which is already past, so it reschedules for 1450.
            if (next <= loop_.now()) next = loop_.now() + state->interval;
            // The next tick is queued before onTick runs, so a stop() or restart inside the
            // callback bumps the generation and cancels it.
            schedule(next, generation);
            state->onTick();
        });
    }

    SimLoop& loop_;
    std::shared_ptr<State> state_;
};

constexpr std::int64_t kMsPerDay = 86'400'000;

LocalTime SimLoop::localTime() const {
    const std::int64_t ms = localOffsetMs_ + now_;
    // Floor division, so a negative count falls on the previous day: -1 ms gives day -1 and
    // msOfDay 86399999.
    const std::int64_t day = ms >= 0 ? ms / kMsPerDay : (ms - kMsPerDay + 1) / kMsPerDay;
    return {day, static_cast<std::int32_t>(ms - day * kMsPerDay)};
}

void SimLoop::setLocalTime(LocalTime at) { localOffsetMs_ = at.day * kMsPerDay + at.msOfDay - now_; }

void SimLoop::sleep(int ms) {
    if (ms <= 0) return;
    now_ += ms;
    slept_ += ms;
}

void SimLoop::at(std::int64_t timeMs, std::function<void()> work) {
    queue_.emplace(Key{timeMs, sequence_++}, std::move(work));
}

bool SimLoop::runOneDue(std::int64_t limit) {
    if (queue_.empty() || queue_.begin()->first.first > limit) return false;
    // The node is taken out before its work runs, so that work can queue new messages, even at the
    // same time, without disturbing the map.
    auto node = queue_.extract(queue_.begin());
    node.mapped()();
    return true;
}

void SimLoop::processMessages() {
    ++pumps_;
    while (runOneDue(now_)) {
    }
}

std::unique_ptr<LoopTimer> SimLoop::createTimer(std::function<void()> onTick) {
    return std::make_unique<SimLoopTimer>(*this, std::move(onTick));
}

void SimLoop::runFor(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    while (!queue_.empty() && queue_.begin()->first.first <= end) {
        if (queue_.begin()->first.first > now_) now_ = queue_.begin()->first.first;
        runOneDue(now_);
    }
    if (now_ < end) now_ = end;
}

bool SimLoop::runUntilQuit(std::int64_t limitMs) {
    const std::int64_t end = now_ + limitMs;
    while (!quitRequested_ && !queue_.empty() && queue_.begin()->first.first <= end) {
        if (queue_.begin()->first.first > now_) now_ = queue_.begin()->first.first;
        runOneDue(now_);
    }
    // Once quit is asked, the clock stays at the time of the message that asked it.
    if (!quitRequested_ && now_ < end) now_ = end;
    return quitRequested_;
}

} // namespace korvelin::sim
