/*
 * Wraps a SerialDevice as the modem's AT port, turning each failed device call into a
 * KorvelinError that names the call and carries its error code. DelayWithMessages keeps a
 * file-wide tally of running waits, which waitsInProgress reports.
 */
#include "modem/at_channel.h"

#include "app/dispatch.h"

namespace korvelin {
namespace {

[[noreturn]] void fail(const char* what, int code) {
    throw KorvelinError(std::string(what) + " (win error code: " + std::to_string(code) + ")");
}

// All program code runs on the one user-interface thread, so one count serves every wait.
int runningWaits = 0;

// Raises the tally for its own lifetime, so a wait left by an exception still lowers it; a copy
// would lower it without having raised it.
struct WaitRunning {
    WaitRunning() { ++runningWaits; }
    ~WaitRunning() { --runningWaits; }
    WaitRunning(const WaitRunning&) = delete;
    WaitRunning& operator=(const WaitRunning&) = delete;
};

} // namespace

int waitsInProgress() { return runningWaits; }

void DelayWithMessages(MessageLoop& loop, std::int32_t ms) {
    const WaitRunning running;
    const std::uint32_t start = loop.tickCount();
    for (;;) {
        const std::uint32_t now = loop.tickCount();
        loop.waitForMessages(10);
        // The unsigned difference stays right across the tick counter's wrap: start 0xFFFFFFF0 and
        // now 0x10 give 32.
        const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint32_t>(now - start));
        if (elapsed >= static_cast<std::int64_t>(ms)) return;
    }
}

ComPort::ComPort(SerialDevice& device) : device_(device) {
    // The lambdas read the handler fields only when an event comes, so handlers assigned after
    // construction are the ones called, and an empty one drops the event.
    device_.setReceiveHandler([this](int count) {
        if (OnRxChar) OnRxChar(count);
    });
    device_.setLineFailureHandler([this] {
        if (OnLineFailure) OnLineFailure();
    });
}

void ComPort::SetPort(const std::string& name) {
    if (name == port_) return;
    port_ = name;
    if (!Connected()) return;
    Close();
    Open();
}

void ComPort::Open() {
    if (Connected()) return;
    const int code = device_.open(port_);
    if (!code) {
        ++openings_;
        return;
    }
    // Each fail call throws, so no case falls through; the Device stage leaves the switch for the
    // generic message.
    switch (device_.failedOpenStage()) {
    case SerialDevice::OpenStage::QueueSizes: fail("SetupComm function failed", code);
    case SerialDevice::OpenStage::LineSettings: fail("SetCommState function failed", code);
    case SerialDevice::OpenStage::Timeouts: fail("SetCommTimeouts failed", code);
    case SerialDevice::OpenStage::Device: break;
    }
    fail("Unable to open com port", code);
}

void ComPort::Close() { device_.close(); }

void ComPort::WriteText(const std::string& text) {
    if (text.empty()) return;
    if (!Connected()) fail("WriteFile function failed", win_error::kInvalidHandle);
    if (OnWriteText) OnWriteText();
    if (const int code = device_.write(text)) fail("WriteFile function failed", code);
}

std::string ComPort::ReadText(int maxCount) { return Connected() ? device_.read(maxCount) : std::string(); }

void ComPort::ClearBuffers(bool input, bool output) {
    if (!Connected()) return;
    if (const int code = device_.purge(input, output)) fail("PurgeComm function failed", code);
}

} // namespace korvelin
