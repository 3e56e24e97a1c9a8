#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace korvelin {

// A repeating timer owned by the message loop. Its handler runs on the user-interface
// thread, only while that thread processes messages.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
};

// A moment on the local wall clock: the day on the local calendar (days since 1970-01-01)
// and the milliseconds since local midnight.
struct LocalTime {
    std::int64_t day = 0;
    std::int32_t msOfDay = 0;
};

// The user-interface thread's message loop as the core sees it.
class MessageLoop {
public:
    virtual ~MessageLoop() = default;

    // Milliseconds since an arbitrary origin, wrapping at 2^32.
    virtual std::uint32_t tickCount() const = 0;
    // The local wall clock: it may jump when the user or the network sets it, unlike the tick.
    virtual LocalTime localTime() const = 0;
    virtual void sleep(int ms) = 0;
    // Runs every pending message: due timers, receive events, user input, posted work.
    virtual void processMessages() = 0;
    // One slice of a wait that keeps the program responsive: up to ms, then every pending
    // message. A realisation that can wait for a message returns as soon as one has been run,
    // so that a reply is handled when it arrives rather than at the slice's end.
    virtual void waitForMessages(int ms) {
        sleep(ms);
        processMessages();
    }
    // Hands work to the user-interface thread; safe to call from any thread.
    virtual void post(std::function<void()> work) = 0;
    virtual std::unique_ptr<LoopTimer> createTimer(std::function<void()> onTick) = 0;
    // Asks the main loop to stop once the current message has been handled.
    virtual void quit() = 0;
    // True once quit() has been asked: lets long waits give up when the program ends.
    virtual bool quitRequested() const = 0;
};

} // namespace korvelin
