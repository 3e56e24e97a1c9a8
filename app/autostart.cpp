#include "app/autostart.h"

#include "app/dispatch.h"
#include "app/registry_access.h"
#include "app/text.h"

namespace korvelin {

void AddAutostartValue(Autostart* autostart, const std::string& name, const std::string& data) {
    if (!autostart || !autostart->add(name, data)) throw KorvelinError(failedToSetDataText(name));
}

void DeleteAutostartValue(Autostart* autostart, const std::string& name) {
    if (autostart) autostart->remove(name);
}

bool AutostartValueExists(const Autostart* autostart, const std::string& name) {
    return autostart && autostart->exists(name);
}

// The flag is read while the tray icon starts, before the error report can be shown, so a
// value of the wrong type reads as the default instead of raising.
bool ReadRegistryFlag(Registry* registry, const std::string& path, const std::string& name, bool defaultValue) {
    if (!registry) return defaultValue;
    const auto key = registry->openKey(RegistryRoot::CurrentUser, path, kKeyRead, true);
    RegistryValue value;
    if (!key || key->queryValue(name, value) != RegistryStatus::Ok) return defaultValue;
    const auto text = valueText(value);
    std::int32_t number = 0;
    if (!text || !IsInteger(*text, &number)) return defaultValue;
    return number != 0;
}

void WriteRegistryFlag(Registry* registry, const std::string& path, const std::string& name, bool value) {
    if (!registry) return;
    const auto key = registry->openKey(RegistryRoot::CurrentUser, path, kKeyAllAccess, true);
    writeTextValue(key.get(), name, value ? "1" : "0");
}

void EraseRegistryKey(Registry* registry, const std::string& path) {
    if (registry) eraseKeyTree(*registry, RegistryRoot::CurrentUser, path);
}

} // namespace korvelin
