#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/message_loop.h"
#include "platform/serial_device.h"

namespace korvelin::win32 {

// A serial line on "\\.\COMn" with overlapped I/O. A reader thread collects what arrives and
// posts one receive event at a time into the message loop, so the core's receive handler runs
// only while the user-interface thread pumps messages. Error results are GetLastError numbers.
class Win32SerialDevice : public SerialDevice {
public:
    explicit Win32SerialDevice(MessageLoop& loop) : loop_(loop) {}
    ~Win32SerialDevice() override;
    Win32SerialDevice(const Win32SerialDevice&) = delete;
    Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

    int open(const std::string& portName) override;
    OpenStage failedOpenStage() const override { return failedStage_; }
    void close() override;
    bool isOpen() const override { return handle_ != nullptr; }
    // Gives up after a bound when the line takes nothing (a stick that stopped answering).
    int write(const std::string& bytes) override;
    std::string read(int maxCount) override;
    int bytesWaiting() const override;
    int purge(bool input, bool output) override;
    bool probe(const std::string& devicePath) override;
    bool present(const std::string& devicePath) override;

private:
    // What the reader thread shares with the user-interface thread; posted events keep it
    // alive, so one that arrives after close() or after the device is gone finds it closed.
    struct Shared {
        std::mutex mutex;
        std::string input;
        bool eventPending = false;
        bool closed = false;
    };

    void readLoop(std::shared_ptr<Shared> shared);
    std::optional<unsigned long> readArrived(char* buffer, unsigned long size);
    void postReceiveEvent(const std::shared_ptr<Shared>& shared);
    void postLineFailure(const std::shared_ptr<Shared>& shared);

    MessageLoop& loop_;
    void* handle_ = nullptr;
    void* stopEvent_ = nullptr;
    void* readEvent_ = nullptr; // the reader thread's, for its reads
    std::thread reader_;
    std::shared_ptr<Shared> shared_;
    OpenStage failedStage_ = OpenStage::Device;
};

} // namespace korvelin::win32
