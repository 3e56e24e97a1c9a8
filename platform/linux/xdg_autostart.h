#pragma once

#include <optional>
#include <string>

#include "platform/autostart.h"

namespace korvelin {

// Starting with the desktop session through an XDG autostart entry: "<name>.desktop" (the
// name in lower case) in $XDG_CONFIG_HOME/autostart, whose Exec is the executable's full
// path, quoted.
class XdgAutostart : public Autostart {
public:
    explicit XdgAutostart(std::string folder = defaultFolder());
    static std::string defaultFolder();

    bool add(const std::string& name, const std::string& executablePath) override;
    void remove(const std::string& name) override;
    // An entry the user switched off in the desktop's settings (Hidden=true,
    // X-GNOME-Autostart-enabled=false) does not count.
    bool exists(const std::string& name) const override;
    std::string executablePath() const override;
    // The program's path from the text of the /proc/self/exe link. After an upgrade replaced
    // the running binary the link reads "<path> (deleted)"; the new file at <path>, when
    // there is one, is what the desktop should start.
    static std::string executableFromLink(std::string link);

    // The path as one quoted Exec argument, escaped for the desktop file; nothing for a path
    // that is not absolute UTF-8 free of control characters.
    static std::optional<std::string> execArgument(const std::string& path);
    // Nothing for a name that is not a plain file name.
    std::optional<std::string> entryPath(const std::string& name) const;

private:
    std::string folder_;
};

} // namespace korvelin
