#pragma once

#include <QElapsedTimer>

#include "platform/message_loop.h"

namespace korvelin {

// The message loop on Qt's event loop: the real monotonic clock, Qt timers and events.
class QtMessageLoop : public MessageLoop {
public:
    QtMessageLoop();

    std::uint32_t tickCount() const override;
    void sleep(int ms) override;
    void processMessages() override;
    void post(std::function<void()> work) override;
    std::unique_ptr<LoopTimer> createTimer(std::function<void()> onTick) override;
    void quit() override;
    bool quitRequested() const override { return quitRequested_; }

    // Milliseconds since the loop was made (64-bit, for the simulated hardware's clock).
    std::int64_t elapsed() const { return clock_.elapsed(); }

private:
    QElapsedTimer clock_;
    bool quitRequested_ = false;
};

} // namespace korvelin
