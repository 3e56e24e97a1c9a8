/*
 * Holds the single-instance lock as a non-blocking flock on a per-name file, kept open in fd_
 * until destruction.
 */
#include "platform/linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/user_dirs.h"

namespace korvelin {

FileInstanceLock::~FileInstanceLock() {
    if (fd_ >= 0) close(fd_);
}

std::string FileInstanceLock::path(const std::string& name) const {
    std::string file = name;
    // Slashes become underscores so the name stays one file inside folder_: "a/b" gives
    // "a_b.lock".
    for (char& c : file)
        if (c == '/') c = '_';
    return folder_ + "/" + file + ".lock";
}

bool FileInstanceLock::acquire(const std::string& name) {
    if (fd_ >= 0) return true;
    if (!makePrivateDirs(folder_)) return true;
    const int fd = open(path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another process holds the lock; any other failure lets the
        // program start.
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return !held;
    }
    fd_ = fd;
    return true;
}

} // namespace korvelin
