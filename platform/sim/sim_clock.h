#pragma once

#include <cstdint>
#include <functional>

namespace korvelin::sim {

// Time for the simulated hardware: virtual in tests (SimLoop), the real clock in the demo.
class SimClock {
public:
    virtual ~SimClock() = default;
    // Milliseconds since the clock was made.
    virtual std::int64_t now() const = 0;
    // Runs `work` on the user-interface thread, as a message, once now() has reached `timeMs`.
    virtual void at(std::int64_t timeMs, std::function<void()> work) = 0;
    void post(std::function<void()> work) { at(now(), std::move(work)); }
};

} // namespace korvelin::sim
