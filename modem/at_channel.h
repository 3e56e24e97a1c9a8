#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/message_loop.h"
#include "platform/serial_device.h"

namespace korvelin {

// Waits about `ms` milliseconds while the user interface runs: 10 ms sleeps with every
// pending message processed after each. The tick is read before each pass's sleep, so a
// wait always ends with one more pass after its time is up; 0 or less is one pass.
void DelayWithMessages(MessageLoop& loop, std::int32_t ms);

// How many waits are running now, one inside another: a handler that runs inside another
// handler's wait sees 1 or more, one that runs straight from the main loop sees 0.
int waitsInProgress();

// The modem's AT serial port. Its line settings are fixed (115200 8N1, no flow control,
// DTR and RTS off); only the port name changes at run time.
class ComPort {
public:
    explicit ComPort(SerialDevice& device);

    const std::string& Port() const { return port_; }
    // A rename while open closes the port and opens it under the new name.
    void SetPort(const std::string& name);
    // Nothing when open; throws "Unable to open com port (win error code: N)" when the device
    // cannot be opened, or the text of the setting it refused: "SetupComm function failed",
    // "SetCommState function failed" or "SetCommTimeouts failed", with the same suffix.
    void Open();
    // Nothing when closed; discards what is still queued.
    void Close();
    bool Connected() const { return device_.isOpen(); }
    // Counts the opens that succeeded: a port closed and opened again during a wait is not
    // the one an exchange began on, though it is open.
    std::uint64_t Opening() const { return openings_; }
    // Writes every byte; throws "WriteFile function failed (win error code: N)" on failure.
    void WriteText(const std::string& text);
    // The bytes already received, at most maxCount, without waiting.
    std::string ReadText(int maxCount);
    // Discards queued input and/or output of the open port; nothing on a closed port.
    void ClearBuffers(bool input, bool output);

    // The receive event, with the number of bytes waiting (above 0).
    std::function<void(int count)> OnRxChar;
    // The open line failed by itself (the stick pulled out), before any write met it.
    std::function<void()> OnLineFailure;
    // Runs before each write of a command line, so that what is received after it can be
    // read as its reply.
    std::function<void()> OnWriteText;

private:
    SerialDevice& device_;
    std::string port_ = "COM1";
    std::uint64_t openings_ = 0;
};

} // namespace korvelin
