#pragma once

#include <string>

namespace korvelin {

// The single-instance lock: an exclusive lock on the file "<name>.lock" in a folder of the
// user's runtime directory, held while this object lives (until the process ends, in the
// program). The kernel drops it with the process, so a crash leaves no stale lock behind.
class FileInstanceLock {
public:
    explicit FileInstanceLock(std::string folder) : folder_(std::move(folder)) {}
    ~FileInstanceLock();
    FileInstanceLock(const FileInstanceLock&) = delete;
    FileInstanceLock& operator=(const FileInstanceLock&) = delete;

    // False only when another process holds the lock. When no lock file can be made at all
    // (no usable folder) the program is not kept from starting: true.
    bool acquire(const std::string& name);
    // The lock file's path for `name`.
    std::string path(const std::string& name) const;

private:
    std::string folder_;
    int fd_ = -1;
};

} // namespace korvelin
