#pragma once

#include <string>

#include "platform/autostart.h"
#include "platform/registry.h"

// Starting with the desktop session, and the start-hidden flag that goes with it. A missing
// service (a null pointer) behaves as an empty one: nothing exists, adding is refused, a
// registry flag reads as its default and writes keep nothing.
namespace korvelin {

// Adds the entry; a refusal throws "Failed to set data for '<name>'".
void AddAutostartValue(Autostart* autostart, const std::string& name, const std::string& data);
// Removes the entry; silent when it is absent or out of reach.
void DeleteAutostartValue(Autostart* autostart, const std::string& name);
bool AutostartValueExists(const Autostart* autostart, const std::string& name);

// A boolean kept as an integer text in a key of HKEY_CURRENT_USER. Reading creates the key
// when missing; a missing value, a text that is not an integer or a value that is not text
// at all gives `defaultValue`.
bool ReadRegistryFlag(Registry* registry, const std::string& path, const std::string& name, bool defaultValue);
// Writes "1" or "0"; a refusal throws "Failed to set data for '<name>'".
void WriteRegistryFlag(Registry* registry, const std::string& path, const std::string& name, bool value);
// Deletes the key of HKEY_CURRENT_USER with everything below it.
void EraseRegistryKey(Registry* registry, const std::string& path);

} // namespace korvelin
