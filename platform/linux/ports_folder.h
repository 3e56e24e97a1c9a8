#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin {

// COM names on Linux, as Wine's dosdevices keep them: a folder of symlinks in the user's
// config dir, each named like a Windows port ("COM7") and pointing at a device
// ("/dev/serial/by-id/...", "/dev/ttyUSB1", or the pty of korvelin-modem-sim).

// <xdgConfigHome()>/korvelin/ports: $XDG_CONFIG_HOME/korvelin/ports, or
// ~/.config/korvelin/ports when XDG_CONFIG_HOME is unset or not an absolute path.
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



// Which file a path leads to, its links followed: the device and inode numbers, equal for two
// paths exactly when they name the same file.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};
// nullopt when the path leads nowhere.
std::optional<FileId> fileIdOf(const std::filesystem::path& path);

// The COM names of the machine: a folder of symbolic links, one per name ("COM7" ->
// /dev/serial/by-id/usb-ZTE_...-if01-port0, or a pty of korvelin-modem-sim), as Wine's
// dosdevices are. A link to the stable by-id path keeps its name across replugging.
//
// One object is one look at the folder: its entries are listed and each COM link followed
// once, when it is made, and the names it makes are added to it, so that naming all the ttys
// of a scan costs one look at each link rather than one per tty.
class PortsFolder {
public:
    // $XDG_CONFIG_HOME/korvelin/ports (~/.config/korvelin/ports when the variable is unset).
    static std::filesystem::path defaultPath();

    explicit PortsFolder(std::filesystem::path folder);
    const std::filesystem::path& path() const { return folder_; }

    // The name whose link leads to the file `device`; nullopt when none does.
    std::optional<std::string> nameOf(const FileId& device) const;
    // The name linked to `device`, creating the link when there is none: the first free name
    // from COM3 up, pointing at `linkTarget` (the by-id path of the device where it has one).
    // `device` is nullopt for a tty whose node is not there (yet). nullopt when the folder or
    // the link cannot be made.
    std::optional<std::string> assign(const std::optional<FileId>& device, const std::filesystem::path& linkTarget);

private:
    struct Link {
        std::string name;
        std::optional<FileId> file;                      // where it leads now
        mutable std::optional<std::filesystem::path> target; // its text, read when first asked
    };
    std::optional<std::string> lowestName(const std::function<bool(const Link&)>& matches) const;

    std::filesystem::path folder_;
    std::vector<Link> links_;       // the COM links
    std::set<std::string> taken_;   // every entry's name: a dangling link or a file holds its name too
};

} // namespace korvelin
