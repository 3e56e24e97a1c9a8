#pragma once

#include <string>
#include <string_view>

namespace korvelin::posix {

// COM names on Linux, as Wine's dosdevices keep them: a folder of symlinks in the user's
// config dir, each named like a Windows port ("COM7") and pointing at a device
// ("/dev/serial/by-id/...", "/dev/ttyUSB1", or the pty of korvelin-modem-sim).

// $XDG_CONFIG_HOME/korvelin/ports, or ~/.config/korvelin/ports when XDG_CONFIG_HOME is unset
// or not an absolute path.
std::string defaultPortsFolder();

// Whether `name` can be a COM name: 1 to 64 letters, digits, '_', '-' or '.', not starting
// with '.'. Anything else (a slash above all) could reach outside the folder, so it is refused.
bool isPortName(std::string_view name);

// The device path `name` stands for: the folder's link of that name followed to its end.
// Names match regardless of case, as Windows port names do ("com5" is COM5). Empty when the
// name is not a port name, has no link, or the link leads nowhere.
std::string resolvePort(const std::string& folder, const std::string& name);

// Points folder/name at `target`, creating the folder. An existing symlink of that name is
// replaced; any other file is left alone and the call fails with a reason in *error.
bool linkPort(const std::string& folder, const std::string& name, const std::string& target,
              std::string* error);

// Removes folder/name when it is still the symlink to `target` (a newer link is kept).
void unlinkPort(const std::string& folder, const std::string& name, const std::string& target);

} // namespace korvelin::posix
