#pragma once

#include <string>

// Starting with the desktop session: named entries whose data is the command to run, the
// full path of the program's executable. On Windows this is a value in a Run key; on a
// Linux desktop an XDG autostart entry.
namespace korvelin {

class Autostart {
public:
    virtual ~Autostart() = default;
    // Adds or replaces the entry; false when the system refuses it.
    virtual bool add(const std::string& name, const std::string& executablePath) = 0;
    // Removes the entry; nothing when it is absent or cannot be reached.
    virtual void remove(const std::string& name) = 0;
    // True only when the entry exists (and the desktop would run it).
    virtual bool exists(const std::string& name) const = 0;
    // The full path of the running executable as the system reports it, without quotes.
    virtual std::string executablePath() const = 0;
};

} // namespace korvelin
