#pragma once

#include <string>

namespace korvelin {

// $XDG_RUNTIME_DIR when it names a folder; otherwise /tmp/korvelin-<uid>, made private to the
// user. Empty when neither can be used safely.
std::string userRuntimeDir();

// Makes `path` and its missing parents, each new folder readable by the user only. True when
// `path` is a folder afterwards.
bool makePrivateDirs(const std::string& path);

} // namespace korvelin
