#include "platform/qt/qt_serial_device.h"

#include <sys/file.h>

#include <QDeadlineTimer>

#include "platform/linux/ports_folder.h"

namespace korvelin {
namespace {

using namespace win_error;

constexpr std::size_t kMaxDevicePath = 80; // what the port test accepts, "\\.\" included

QSerialPort::Directions directions(bool input, bool output) {
    QSerialPort::Directions which;
    if (input) which |= QSerialPort::Input;
    if (output) which |= QSerialPort::Output;
    return which;
}

} // namespace

QtSerialDevice::QtSerialDevice(std::string folder) : portsFolder_(std::move(folder)) {}

QtSerialDevice::~QtSerialDevice() { close(); }

std::string QtSerialDevice::portsFolder() const {
    return portsFolder_.empty() ? defaultPortsFolder() : portsFolder_;
}

int QtSerialDevice::windowsError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError: return 0;
    case QSerialPort::DeviceNotFoundError: return kFileNotFound;
    case QSerialPort::PermissionError: // denied, or locked by another program
    case QSerialPort::OpenError:       // already open
        return kAccessDenied;
    case QSerialPort::NotOpenError: return kInvalidHandle;
    default: // read, write, resource (device removed), unsupported setting, timeout, unknown
        return kDeviceNotFunctioning;
    }
}

int QtSerialDevice::openExclusive(QSerialPort& port, const QString& devicePath, OpenStage* stage) {
    *stage = OpenStage::Device;
    port.setPortName(devicePath);
    const bool configured = port.setBaudRate(QSerialPort::Baud115200) && port.setDataBits(QSerialPort::Data8) &&
                            port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
                            port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        *stage = OpenStage::LineSettings;
        return kDeviceNotFunctioning;
    }
    if (!port.open(QIODevice::ReadWrite)) {
        // Only the settings applied once the device is open (not a serial line, a setting it
        // does not take) fail as an unsupported operation; the opening itself never does.
        if (port.error() == QSerialPort::UnsupportedOperationError) *stage = OpenStage::LineSettings;
        return windowsError(port.error());
    }
    // TIOCEXCL does not stop root, and the lock file only works where the lock folder is
    // writable: a lock on the open device itself holds for every process.
    if (::flock(static_cast<int>(port.handle()), LOCK_EX | LOCK_NB) != 0) {
        port.close();
        return kAccessDenied;
    }
    // DTR and RTS off where the device has them; a pty has neither, so failures are ignored.
    port.setDataTerminalReady(false);
    port.setRequestToSend(false);
    port.clearError();
    return 0;
}

int QtSerialDevice::open(const std::string& portName) {
    if (isOpen()) return 0;
    openStage_ = OpenStage::Device;
    const std::string device = resolvePort(portsFolder(), portName);
    if (device.empty()) return kFileNotFound;
    auto port = std::make_unique<QSerialPort>();
    if (const int code = openExclusive(*port, QString::fromStdString(device), &openStage_)) return code;
    // A freshly opened COM port starts with empty queues; a pty may hold old bytes.
    port->clear(QSerialPort::AllDirections);
    port->clearError();
    QObject::connect(port.get(), &QSerialPort::readyRead, port.get(), [this] { receive(); });
    QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(), [this](QSerialPort::SerialPortError error) {
        // A tty read fails only when its device is gone: EIO gives a resource error, the
        // end of file of a hung-up line a read error that would come again at every pass.
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) vanished();
    });
    port_ = std::move(port);
    return 0;
}

void QtSerialDevice::close() {
    if (!port_) return;
    if (!gone_) port_->clear(QSerialPort::AllDirections);
    port_->close(); // releases the device and its lock now
    dropPort();
    gone_ = false;
}

bool QtSerialDevice::isOpen() const { return port_ != nullptr; }

// QSerialPort reads, and signals what it read, inside its wait for the bytes to be written; the
// receive event must come from the message loop only, so it is held until the write is done.
void QtSerialDevice::receive() {
    if (writing_) {
        receiveHeld_ = true;
        return;
    }
    receiving_ = true;
    notifyReceive(bytesWaiting());
    receiving_ = false;
}

int QtSerialDevice::write(const std::string& bytes) {
    writing_ = true;
    const int result = writeAll(bytes);
    writing_ = false;
    if (receiveHeld_ && port_) {
        receiveHeld_ = false;
        QMetaObject::invokeMethod(port_.get(), [this] { receive(); }, Qt::QueuedConnection);
    }
    return result;
}

int QtSerialDevice::writeAll(const std::string& bytes) {
    if (!port_) return kInvalidHandle;
    if (gone_) return kDeviceNotFunctioning;
    if (bytes.empty()) return 0;
    port_->clearError();
    const auto size = static_cast<qint64>(bytes.size());
    if (port_->write(bytes.data(), size) != size) return windowsError(port_->error());
    // Bounded as the port's write timing: 100 ms per byte plus 1000 ms. A write that runs
    // out of time completes short, as a timed-out WriteFile does; the rest is dropped.
    const QDeadlineTimer deadline(100 * size + 1000);
    while (port_ && !gone_ && port_->bytesToWrite() > 0) {
        if (port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) continue;
        if (port_->error() != QSerialPort::TimeoutError) return windowsError(port_->error());
        port_->clear(QSerialPort::Output);
        port_->clearError();
        return 0;
    }
    return gone_ ? kDeviceNotFunctioning : 0;
}

std::string QtSerialDevice::read(int maxCount) {
    if (!port_ || gone_ || maxCount <= 0) return {};
    return port_->read(maxCount).toStdString();
}

int QtSerialDevice::bytesWaiting() const {
    return port_ && !gone_ ? static_cast<int>(port_->bytesAvailable()) : 0;
}

int QtSerialDevice::purge(bool input, bool output) {
    if (!port_ || (!input && !output)) return 0;
    if (gone_) return kDeviceNotFunctioning;
    if (!port_->clear(directions(input, output))) return windowsError(port_->error());
    return 0;
}

bool QtSerialDevice::probe(const std::string& devicePath) {
    if (devicePath.size() > kMaxDevicePath) return false;
    const std::string device = resolvePort(portsFolder(), portNameOfDevicePath(devicePath));
    if (device.empty()) return false;
    QSerialPort port;
    OpenStage stage;
    return openExclusive(port, QString::fromStdString(device), &stage) == 0; // closed again on return
}

// The COM name's link leads to a device node while the stick is plugged in; once it is pulled
// out the link dangles (the name stays, for the stick's return).
bool QtSerialDevice::present(const std::string& devicePath) {
    if (devicePath.size() > kMaxDevicePath) return false;
    return !resolvePort(portsFolder(), portNameOfDevicePath(devicePath)).empty();
}

// The device went away under the open port (a stick pulled out, a pty master closed). As a
// Windows handle does, the port stays open for the program, and every operation on it
// fails; the descriptor itself is closed now so that a dead line raises no more events.
void QtSerialDevice::vanished() {
    if (gone_ || !port_) return;
    gone_ = true;
    // Not inside the port's own notification: closing deletes the notifier that is running.
    QMetaObject::invokeMethod(port_.get(), [port = port_.get()] { port->close(); }, Qt::QueuedConnection);
}

// Deletes the QSerialPort, later when this happens inside its own receive signal.
void QtSerialDevice::dropPort() {
    QSerialPort* port = port_.release();
    port->disconnect();
    if (receiving_)
        port->deleteLater();
    else
        delete port;
}

} // namespace korvelin
