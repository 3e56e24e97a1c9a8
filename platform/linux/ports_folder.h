#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvelin {

// The COM names of the machine: a folder of symbolic links, one per name ("COM7" ->
// /dev/serial/by-id/usb-ZTE_...-if01-port0, or a pty of korvelin-modem-sim), as Wine's
// dosdevices are. A link to the stable by-id path keeps its name across replugging.
class PortsFolder {
public:
    // $XDG_CONFIG_HOME/korvelin/ports (~/.config/korvelin/ports when the variable is unset).
    static std::filesystem::path defaultPath();

    explicit PortsFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& path() const { return folder_; }

    // The name whose link resolves to the same file as `device`; nullopt when none does.
    std::optional<std::string> nameOf(const std::filesystem::path& device) const;
    // The name linked to `device`, creating the link when there is none: the first free name
    // from COM3 up, pointing at `linkTarget` (the by-id path of the device where it has one).
    // nullopt when the folder or the link cannot be made.
    std::optional<std::string> assign(const std::filesystem::path& device, const std::filesystem::path& linkTarget);

private:
    std::filesystem::path folder_;
};

} // namespace korvelin
