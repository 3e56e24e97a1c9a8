#pragma once

#include "platform/autostart.h"
#include "platform/registry.h"

namespace korvelin::win32 {

// Starting with Windows through a value of the current user's Run key. The machine-wide Run
// key would need an administrator on every Windows since Vista, and a program that runs
// unelevated could then never switch its own start on; the user's key starts the program for
// the user who asked, which is what the switch means. A value left in the machine-wide key
// by an older version still counts as on, since Windows runs it.
class RunKeyAutostart : public Autostart {
public:
    explicit RunKeyAutostart(Registry& registry) : registry_(registry) {}

    // The data is the path in quotes: Windows splits an unquoted command at its first space,
    // so "C:\Program Files\..." would first try to start "C:\Program.exe".
    bool add(const std::string& name, const std::string& executablePath) override;
    void remove(const std::string& name) override;
    bool exists(const std::string& name) const override;
    std::string executablePath() const override;

private:
    Registry& registry_;
};

// Where the entries live, under HKEY_CURRENT_USER (and HKEY_LOCAL_MACHINE for older ones).
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

} // namespace korvelin::win32
