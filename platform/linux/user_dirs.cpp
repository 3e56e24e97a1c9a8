#include "platform/linux/user_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace korvelin {
namespace {

std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

bool isDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A shared /tmp lets anyone make the folder first: use it only when it is really ours, a plain
// folder (no link) that nobody else may write into.
bool isOwnPrivateDir(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string userRuntimeDir() {
    const std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty() && isDir(runtime)) return runtime;
    const std::string fallback = "/tmp/korvelin-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return isOwnPrivateDir(fallback) ? fallback : "";
}

bool makePrivateDirs(const std::string& path) {
    if (path.empty()) return false;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    return isDir(path);
}

} // namespace korvelin
