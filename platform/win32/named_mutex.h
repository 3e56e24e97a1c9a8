#pragma once

#include <string>

namespace korvelin::win32 {

// The single-instance lock: a named mutex in the user's session, held while this object lives
// (until the process ends, in the program). Windows drops it with the last handle, so a
// crash leaves no stale lock behind.
class NamedMutexLock {
public:
    NamedMutexLock() = default;
    ~NamedMutexLock();
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

    // False only when another holder (another process, or another lock in this one) has made
    // the mutex `name` (Windows-1251) already. When no mutex can be made at all the program
    // is not kept from starting: true.
    bool acquire(const std::string& name);

private:
    void* handle_ = nullptr;
};

} // namespace korvelin::win32
