#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/message_loop.h"
#include "platform/sim/sim_clock.h"

namespace korvelin::sim {

// The message loop on virtual time. Sleeping advances the clock; processing messages runs,
// in time order, every timer tick, receive event and scripted action that is due by now.
// Nothing here reads the real clock, so a ten-second wait costs nothing to run.
class SimLoop : public MessageLoop, public SimClock {
public:
    // `tickOrigin` is the 32-bit tick count at virtual time 0 (lets tests cross the wrap).
    explicit SimLoop(std::uint32_t tickOrigin = 0) : tickOrigin_(tickOrigin) {}

    std::uint32_t tickCount() const override {
        return static_cast<std::uint32_t>(tickOrigin_ + static_cast<std::uint64_t>(now_));
    }
    // Local midnight of day 0 at virtual time 0, unless a test sets the wall clock.
    LocalTime localTime() const override;
    // Sets the wall clock to `at` now; it runs on with virtual time from there.
    void setLocalTime(LocalTime at);
    void sleep(int ms) override;
    void processMessages() override;
    void post(std::function<void()> work) override { at(now_, std::move(work)); }
    std::unique_ptr<LoopTimer> createTimer(std::function<void()> onTick) override;
    void quit() override { quitRequested_ = true; }
    bool quitRequested() const override { return quitRequested_; }

    // Virtual milliseconds since the loop was made.
    std::int64_t now() const override { return now_; }
    // Runs `work` as a message once the clock has reached `timeMs`.
    void at(std::int64_t timeMs, std::function<void()> work) override;
    // The main message loop for `ms` virtual milliseconds: jumps from one due message to the
    // next and runs it; ends with the clock at now + ms.
    void runFor(std::int64_t ms);
    // The main loop until quit() is asked or `limitMs` has passed; true when quit was asked.
    bool runUntilQuit(std::int64_t limitMs);
    // How many times processMessages() has run (lets tests count pump passes).
    std::int64_t pumpCount() const { return pumps_; }
    std::int64_t sleptMs() const { return slept_; }
    // Messages waiting to be run (lets long runs check that nothing piles up).
    std::size_t pending() const { return queue_.size(); }

private:
    friend class SimLoopTimer;
    using Key = std::pair<std::int64_t, std::uint64_t>; // (due time, order of scheduling)

    bool runOneDue(std::int64_t limit);

    std::uint32_t tickOrigin_;
    std::int64_t now_ = 0;
    std::int64_t localOffsetMs_ = 0; // wall clock minus virtual time
    std::uint64_t sequence_ = 0;
    std::map<Key, std::function<void()>> queue_;
    bool quitRequested_ = false;
    std::int64_t pumps_ = 0;
    std::int64_t slept_ = 0;
};

} // namespace korvelin::sim
