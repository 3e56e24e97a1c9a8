#include "platform/win32/win32_serial_device.h"

#include <windows.h>

#include <optional>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

constexpr DWORD kWriteBoundMs = 2000;

HANDLE openLine(const std::string& devicePath) {
    return CreateFileW(wideFromAnsi(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// Sets the line up; where it fails, the setting the driver refused.
std::optional<SerialDevice::OpenStage> setUpLine(HANDLE line) {
    using Stage = SerialDevice::OpenStage;
    constexpr DWORD kQueueBytes = 4096;
    if (!SetupComm(line, kQueueBytes, kQueueBytes)) return Stage::QueueSizes;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(line, &dcb)) return Stage::LineSettings;
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(line, &dcb)) return Stage::LineSettings;
    // A read returns at once with what has arrived; the reader waits for the receive event.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = kWriteBoundMs;
    if (!SetCommTimeouts(line, &timeouts)) return Stage::Timeouts;
    if (!PurgeComm(line, PURGE_RXCLEAR | PURGE_TXCLEAR)) return Stage::Device;
    return std::nullopt;
}

} // namespace

Win32SerialDevice::~Win32SerialDevice() { close(); }

int Win32SerialDevice::open(const std::string& portName) {
    if (isOpen()) return 0;
    failedStage_ = OpenStage::Device;
    HANDLE line = openLine("\\\\.\\" + portName);
    if (line == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    if (const std::optional<OpenStage> refused = setUpLine(line)) {
        failedStage_ = *refused;
        const DWORD error = GetLastError();
        CloseHandle(line);
        return static_cast<int>(error);
    }
    // The reader thread cannot run without its two events: the open fails as a whole.
    HANDLE stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE readEvent = stopEvent ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    if (!readEvent) {
        const DWORD error = GetLastError();
        if (stopEvent) CloseHandle(stopEvent);
        CloseHandle(line);
        return static_cast<int>(error);
    }
    handle_ = line;
    stopEvent_ = stopEvent;
    readEvent_ = readEvent;
    shared_ = std::make_shared<Shared>();
    reader_ = std::thread(&Win32SerialDevice::readLoop, this, shared_);
    return 0;
}

void Win32SerialDevice::close() {
    if (!isOpen()) return;
    SetEvent(stopEvent_);
    reader_.join();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->input.clear();
    }
    PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    CloseHandle(handle_);
    CloseHandle(stopEvent_);
    CloseHandle(readEvent_);
    handle_ = nullptr;
    stopEvent_ = nullptr;
    readEvent_ = nullptr;
    shared_.reset();
}

// Takes whatever has arrived, without waiting: the line's timeouts make a read return at once.
// The count, or nothing when the line failed (the stick went away).
std::optional<DWORD> Win32SerialDevice::readArrived(char* buffer, DWORD size) {
    // Only a read of bytes already queued: Wine leaves an empty read pending despite the
    // timeouts that tell it to return at once.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return std::nullopt;
    if (status.cbInQue == 0) return 0;
    if (status.cbInQue < size) size = status.cbInQue;
    OVERLAPPED overlapped{};
    overlapped.hEvent = readEvent_;
    DWORD count = 0;
    if (ReadFile(handle_, buffer, size, &count, &overlapped)) return count;
    if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    if (!GetOverlappedResult(handle_, &overlapped, &count, TRUE)) return std::nullopt;
    return count;
}

// Waits for the line's receive event (EV_RXCHAR), then takes what arrived. The wait is also
// cut short now and then and the line read anyway, so that a receive event the driver fails
// to raise delays the bytes by a moment but never loses them. A line that fails (the stick
// pulled out) is told to the program at once instead of at its next write.
void Win32SerialDevice::readLoop(std::shared_ptr<Shared> shared) {
    constexpr DWORD kRecheckMs = 50;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent) return; // nothing more arrives; the next write tells the failure
    const HANDLE waits[] = {overlapped.hEvent, stopEvent_};
    SetCommMask(handle_, EV_RXCHAR);
    char buffer[4096];
    bool failed = false;
    for (;;) {
        const auto count = readArrived(buffer, sizeof buffer);
        if (!count) {
            failed = true;
            break;
        }
        if (*count > 0) {
            std::lock_guard lock(shared->mutex);
            shared->input.append(buffer, *count);
            if (!shared->eventPending) {
                shared->eventPending = true;
                postReceiveEvent(shared);
            }
            continue;
        }
        DWORD events = 0;
        ResetEvent(overlapped.hEvent);
        if (!WaitCommEvent(handle_, &events, &overlapped)) {
            // Wine refuses a new wait now and then while the one just cancelled has not ended
            // (ERROR_INVALID_PARAMETER, on a busy machine): that says nothing about the line,
            // whose failure the next read tells, so the loop waits out the recheck and reads.
            if (GetLastError() != ERROR_IO_PENDING) {
                if (WaitForSingleObject(stopEvent_, kRecheckMs) == WAIT_OBJECT_0) break;
                continue;
            }
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kRecheckMs);
            if (woke != WAIT_OBJECT_0) {
                CancelIo(handle_);
                DWORD ignored = 0;
                GetOverlappedResult(handle_, &overlapped, &ignored, TRUE);
            }
            if (woke == WAIT_OBJECT_0 + 1) break;
        }
        if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) break;
    }
    CloseHandle(overlapped.hEvent);
    if (failed && WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0) postLineFailure(shared);
}

// One event stands for everything that has arrived until it runs; the handler learns the
// count then, as the line's receive event does.
void Win32SerialDevice::postReceiveEvent(const std::shared_ptr<Shared>& shared) {
    loop_.post([this, shared] {
        int count = 0;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->closed) return;
            shared->eventPending = false;
            count = static_cast<int>(shared->input.size());
        }
        notifyReceive(count);
    });
}

// After close() (or a reopen) the failure of the line that was is nobody's news.
void Win32SerialDevice::postLineFailure(const std::shared_ptr<Shared>& shared) {
    loop_.post([this, shared] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->closed) return;
        }
        notifyLineFailure();
    });
}

int Win32SerialDevice::write(const std::string& bytes) {
    if (!isOpen()) return ERROR_INVALID_HANDLE;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent) return static_cast<int>(GetLastError());
    DWORD written = 0;
    DWORD error = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped)) {
        error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            error = 0;
            if (WaitForSingleObject(overlapped.hEvent, kWriteBoundMs) != WAIT_OBJECT_0) {
                CancelIo(handle_);
                error = ERROR_GEN_FAILURE;
            }
            if (!GetOverlappedResult(handle_, &overlapped, &written, TRUE) && error == 0) error = GetLastError();
        }
    }
    CloseHandle(overlapped.hEvent);
    if (error == 0 && written != bytes.size()) error = ERROR_WRITE_FAULT;
    return static_cast<int>(error);
}

std::string Win32SerialDevice::read(int maxCount) {
    if (!isOpen() || maxCount <= 0) return {};
    std::lock_guard lock(shared_->mutex);
    std::string out = shared_->input.substr(0, static_cast<std::size_t>(maxCount));
    shared_->input.erase(0, out.size());
    return out;
}

int Win32SerialDevice::bytesWaiting() const {
    if (!isOpen()) return 0;
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->input.size());
}

int Win32SerialDevice::purge(bool input, bool output) {
    if (!isOpen()) return ERROR_INVALID_HANDLE;
    DWORD flags = 0;
    if (input) {
        flags |= PURGE_RXCLEAR;
        std::lock_guard lock(shared_->mutex);
        shared_->input.clear();
    }
    if (output) flags |= PURGE_TXCLEAR;
    if (flags && !PurgeComm(handle_, flags)) return static_cast<int>(GetLastError());
    return 0;
}

bool Win32SerialDevice::probe(const std::string& devicePath) {
    HANDLE line = openLine(devicePath);
    if (line == INVALID_HANDLE_VALUE) return false;
    CloseHandle(line);
    return true;
}

// A port held open by anyone refuses the exclusive open with "access denied"; only a port
// that is not there is not found.
bool Win32SerialDevice::present(const std::string& devicePath) {
    HANDLE line = openLine(devicePath);
    if (line != INVALID_HANDLE_VALUE) {
        CloseHandle(line);
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

} // namespace korvelin::win32
