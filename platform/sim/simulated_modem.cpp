#include "platform/sim/simulated_modem.h"

#include <deque>

namespace korvelin::sim {

struct SimulatedModem::Impl {
    struct Chunk {
        std::int64_t due;
        std::string bytes;
    };
    std::deque<Chunk> outbox;
    std::function<void(std::int64_t)> scheduled;
    std::string line;
    std::vector<std::string> log;
    bool echo = true;
    bool silent = false;
    bool plugged = true;
    bool split = false;
    int splitGap = 20;
    int latency = 5;
    int signal = 17;
    SimState sim = SimState::Ready;

    void queue(std::int64_t due, std::string bytes) {
        auto at = outbox.end();
        while (at != outbox.begin() && std::prev(at)->due > due) --at;
        outbox.insert(at, Chunk{due, std::move(bytes)});
        if (scheduled) scheduled(due);
    }

    std::string answer(const std::string& command) {
        if (command == "AT+CSQ") return "\r\n+CSQ: " + std::to_string(signal) + ",99\r\n\r\nOK\r\n";
        if (command == "AT" ) return "\r\nOK\r\n";
        return "\r\nERROR\r\n";
    }

    void reply(const std::string& command, std::int64_t now) {
        std::string bytes = (echo ? command + "\r" : std::string()) + answer(command);
        const std::int64_t due = now + latency;
        if (!split || bytes.size() < 2) {
            queue(due, std::move(bytes));
            return;
        }
        const std::size_t half = bytes.size() / 2;
        queue(due, bytes.substr(0, half));
        queue(due + splitGap, bytes.substr(half));
    }
};

SimulatedModem::SimulatedModem() : impl_(std::make_shared<Impl>()) {}

void SimulatedModem::receive(std::string_view bytes, std::int64_t nowMs) {
    if (!impl_->plugged) return;
    for (char c : bytes) {
        if (c == '\n') continue;
        if (c != '\r') {
            impl_->line += c;
            continue;
        }
        std::string command;
        command.swap(impl_->line);
        impl_->log.push_back(command);
        if (!impl_->silent) impl_->reply(command, nowMs);
    }
}

std::optional<std::int64_t> SimulatedModem::nextDue() const {
    if (impl_->outbox.empty()) return std::nullopt;
    return impl_->outbox.front().due;
}

std::vector<std::string> SimulatedModem::takeDue(std::int64_t nowMs) {
    std::vector<std::string> due;
    while (!impl_->outbox.empty() && impl_->outbox.front().due <= nowMs) {
        due.push_back(std::move(impl_->outbox.front().bytes));
        impl_->outbox.pop_front();
    }
    return due;
}

void SimulatedModem::setOutputScheduled(std::function<void(std::int64_t)> callback) {
    impl_->scheduled = std::move(callback);
}

void SimulatedModem::setPin(std::string) {}
void SimulatedModem::setPinLock(bool) {}
void SimulatedModem::setSimState(SimState state) { impl_->sim = state; }
void SimulatedModem::setSignal(int rssi) { impl_->signal = rssi; }
void SimulatedModem::setOperator(std::string) {}
void SimulatedModem::setNetworkType(std::string) {}
void SimulatedModem::setEcho(bool on) { impl_->echo = on; }
void SimulatedModem::setUssdAnswer(std::string, std::string) {}
void SimulatedModem::addSms(std::string, std::string, std::string, bool) {}
SimulatedModem::SimState SimulatedModem::simState() const { return impl_->sim; }
int SimulatedModem::pinAttemptsLeft() const { return 3; }
int SimulatedModem::pukAttemptsLeft() const { return 10; }
int SimulatedModem::radioMode() const { return 0; }
std::size_t SimulatedModem::smsCount() const { return 0; }
void SimulatedModem::setLatency(int ms) { impl_->latency = ms; }
void SimulatedModem::setSplitReplies(bool on, int gapMs) {
    impl_->split = on;
    impl_->splitGap = gapMs;
}
void SimulatedModem::injectUnsolicited(std::int64_t atMs, std::string line) {
    impl_->queue(atMs, "\r\n" + line + "\r\n");
}
void SimulatedModem::setSilent(bool on) { impl_->silent = on; }
void SimulatedModem::unplug() { impl_->plugged = false; }
bool SimulatedModem::plugged() const { return impl_->plugged; }
const std::vector<std::string>& SimulatedModem::commandLog() const { return impl_->log; }

} // namespace korvelin::sim
