#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvelin {

// The Windows error numbers the serial realisations answer with.
namespace win_error {
constexpr int kFileNotFound = 2;          // no such port
constexpr int kAccessDenied = 5;          // busy (held by another open) or denied
constexpr int kInvalidHandle = 6;         // I/O on a port that is not open
constexpr int kDeviceNotFunctioning = 31; // the device failed or went away
} // namespace win_error

// The port name in a device path as the port test passes it: "\\.\COM5" gives "COM5".
inline std::string portNameOfDevicePath(const std::string& devicePath) {
    const std::string prefix = "\\\\.\\";
    return devicePath.rfind(prefix, 0) == 0 ? devicePath.substr(prefix.size()) : devicePath;
}

// One serial line as the operating system offers it. The core's ComPort keeps the port
// name, the Connected flag and the error texts; a realisation only moves bytes.
//
// Error results are system error numbers in the Windows numbering the program reports
// (2: no such port, 5: busy or access denied, 31: the device stopped working); 0 is success.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Where a failed open stopped: at the device itself, or at a setting the device refused
    // once it was open (it is closed again then): the driver's queue sizes, the line settings
    // (speed, framing, flow control) or the read and write timing.
    enum class OpenStage { Device, QueueSizes, LineSettings, Timeouts };

    // Opens the port named `portName` (e.g. "COM5") exclusively at 115200 8N1, no flow
    // control, DTR and RTS off.
    virtual int open(const std::string& portName) = 0;
    // Where the last open that failed stopped; a realisation that cannot tell says Device.
    virtual OpenStage failedOpenStage() const { return OpenStage::Device; }
    // Stops watching the line, discards queued bytes, closes. Nothing when closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes every byte; returns when written or when the bound has passed.
    virtual int write(const std::string& bytes) = 0;
    // The bytes already received, at most maxCount; never waits.
    virtual std::string read(int maxCount) = 0;
    // Bytes waiting in the input queue.
    virtual int bytesWaiting() const = 0;
    virtual int purge(bool input, bool output) = 0;

    // Runs on the user-interface thread, only while it processes messages, whenever bytes
    // have arrived; the argument is the number of bytes waiting (above 0).
    void setReceiveHandler(std::function<void(int)> handler) { onReceive_ = std::move(handler); }
    // Runs on the user-interface thread, only while it processes messages, when the open line
    // failed by itself (its device went away); a realisation that cannot tell never calls it.
    void setLineFailureHandler(std::function<void()> handler) { onLineFailure_ = std::move(handler); }

    // Opens and closes `devicePath` ("\\.\COM5") exclusively; true when the open succeeded.
    virtual bool probe(const std::string& devicePath) = 0;
    // Whether a device is behind `devicePath` at all, whoever holds it open. A handle this
    // program still holds on a stick that was pulled out does not make it present.
    virtual bool present(const std::string& devicePath) { return probe(devicePath); }

protected:
    void notifyReceive(int count) {
        if (onReceive_ && count > 0) onReceive_(count);
    }
    void notifyLineFailure() {
        if (onLineFailure_) onLineFailure_();
    }

private:
    std::function<void(int)> onReceive_;
    std::function<void()> onLineFailure_;
};

} // namespace korvelin
