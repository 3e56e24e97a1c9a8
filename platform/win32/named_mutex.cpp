#include "platform/win32/named_mutex.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

NamedMutexLock::~NamedMutexLock() {
    if (handle_) CloseHandle(handle_);
}

bool NamedMutexLock::acquire(const std::string& name) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wideFromAnsi(name).c_str());
    // Read at once: CloseHandle below may change it.
    const DWORD error = GetLastError();
    if (!mutex) return error != ERROR_ACCESS_DENIED; // a mutex of another user's making holds it too
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    if (handle_) CloseHandle(handle_);
    handle_ = mutex;
    return true;
}

} // namespace korvelin::win32
