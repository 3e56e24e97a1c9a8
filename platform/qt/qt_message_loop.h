#pragma once

#include <QElapsedTimer>

#include "platform/message_loop.h"

namespace korvelin {

// The user-interface thread's message loop on Qt's event loop: a monotonic millisecond tick,
// real sleeps, QCoreApplication's event processing, queued calls and QTimers. Needs a
// QCoreApplication (or QApplication) made before it.
class QtMessageLoop : public MessageLoop {
public:
    QtMessageLoop();

    std::uint32_t tickCount() const override;
    LocalTime localTime() const override;
    void sleep(int ms) override;
    void processMessages() override;
    void waitForMessages(int ms) override;
    void post(std::function<void()> work) override;
    std::unique_ptr<LoopTimer> createTimer(std::function<void()> onTick) override;
    void quit() override;
    bool quitRequested() const override { return quitRequested_; }

    // The main loop: runs until quit(); at once 0 when quit was asked already.
    int run();

    // Milliseconds since the loop was made (64-bit, for the simulated hardware's clock).
    std::int64_t elapsed() const { return clock_.elapsed(); }

private:
    QElapsedTimer clock_;
    bool quitRequested_ = false;
};

} // namespace korvelin
