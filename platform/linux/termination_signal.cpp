/*
 * Installs a SIGTERM handler that only writes one byte into a non-blocking pipe. The pipe's read
 * end is watched by a socket notifier, whose drain() empties it and calls onTerminate_. When pipe2
 * fails, no handler is installed and the destructor does nothing.
 */
#include "platform/linux/termination_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace korvelin {
namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void onSigterm(int) {
    // write may change errno, and the interrupted code must see its own value again.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(std::function<void()> onTerminate) : onTerminate_(std::move(onTerminate)) {
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = onSigterm;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    if (!notifier_) return;
    // Restoring the default first keeps a late signal from writing into a closed pipe.
    signal(SIGTERM, SIG_DFL);
    notifier_.reset();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignal::drain() {
    char bytes[16];
    // Reads until the non-blocking pipe is empty, so several signals in a row cause one call.
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    if (onTerminate_) onTerminate_();
}

} // namespace korvelin
