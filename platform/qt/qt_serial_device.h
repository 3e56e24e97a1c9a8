#pragma once

#include <QSerialPort>

#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace korvelin {

// The serial port on QSerialPort. A port name ("COM5") is looked up in the ports folder of
// symlinks (platform/linux/ports_folder.h). The QSerialPort lives on the user-interface
// thread, so its readyRead, and with it the receive event, runs only while that thread
// processes messages.
//
// Exclusive open: besides QSerialPort's own lock file and TIOCEXCL (which root passes), the
// open device takes flock(LOCK_EX | LOCK_NB), so a second open of the same device fails in
// this process or any other, root included.
//
// Error numbers, Windows numbering (see windowsError()):
//   2   no such port: no link of that name, a link to nothing, no such device
//   5   busy or denied: held by another open (ours included), no permission
//   6   I/O on a port that is not open
//   31  the device stopped working: read, write, purge or settings failed, or it vanished
//
// An open that fails once the device is open tells its stage (failedOpenStage): QSerialPort
// sets the line settings and the read timing in one step and has no queue sizes, so a refusal
// there is LineSettings; a failure it reports as anything but an unsupported operation (an
// I/O error of the settings call, say) cannot be told from one of the device and is Device.
class QtSerialDevice : public SerialDevice {
public:
    // `folder` empty: the user's folder (defaultPortsFolder()); tests give their own.
    explicit QtSerialDevice(std::string folder = {});
    ~QtSerialDevice() override;

    int open(const std::string& portName) override;
    OpenStage failedOpenStage() const override { return openStage_; }
    void close() override;
    bool isOpen() const override;
    int write(const std::string& bytes) override;
    std::string read(int maxCount) override;
    int bytesWaiting() const override;
    int purge(bool input, bool output) override;
    bool probe(const std::string& devicePath) override;
    bool present(const std::string& devicePath) override;

    // The one mapping of QSerialPort's errors to Windows error numbers.
    static int windowsError(QSerialPort::SerialPortError error);

private:
    // Opens `devicePath` exclusively with the fixed line settings; 0 or the error number, and
    // in `stage` where a failure stopped.
    static int openExclusive(QSerialPort& port, const QString& devicePath, OpenStage* stage);
    std::string portsFolder() const;
    void receive();
    int writeAll(const std::string& bytes);
    void vanished();
    void dropPort();

    std::string portsFolder_;
    std::unique_ptr<QSerialPort> port_;
    OpenStage openStage_ = OpenStage::Device;
    bool gone_ = false;      // the device vanished while open: every operation fails
    bool receiving_ = false;   // inside the port's readyRead
    bool writing_ = false;     // inside write(), where QSerialPort may read and signal
    bool receiveHeld_ = false; // a receive signalled during the write, to be raised after it
};

} // namespace korvelin
