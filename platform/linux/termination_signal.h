#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvelin {

// SIGTERM, turned into a call on the user-interface thread: the signal handler only writes a
// byte into a pipe whose reading end a socket notifier watches. One object per process.
class TerminationSignal {
public:
    explicit TerminationSignal(std::function<void()> onTerminate);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    void drain();

    std::function<void()> onTerminate_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace korvelin
