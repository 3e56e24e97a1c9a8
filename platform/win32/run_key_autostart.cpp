#include "platform/win32/run_key_autostart.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

bool valueExists(Registry& registry, RegistryRoot root, const std::string& name) {
    const auto key = registry.openKey(root, kRunKeyPath, kKeyQueryValue, false);
    RegistryValue value;
    return key && key->queryValue(name, value) == RegistryStatus::Ok;
}

} // namespace

bool RunKeyAutostart::add(const std::string& name, const std::string& executablePath) {
    const auto key = registry_.openKey(RegistryRoot::CurrentUser, kRunKeyPath, kKeyReadWrite, true);
    if (!key) return false;
    const std::string command = "\"" + executablePath + "\"";
    return key->setValue(name, {RegistryType::Sz, command + '\0'}) == RegistryStatus::Ok;
}

// Both Run keys: an older install wrote the machine's, which `exists` reads too. That one needs
// an administrator since Vista; where it cannot be opened for writing, the value stays and
// `exists` still answers true.
void RunKeyAutostart::remove(const std::string& name) {
    for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        if (!valueExists(registry_, root, name)) continue;
        if (const auto key = registry_.openKey(root, kRunKeyPath, kKeyReadWrite, false)) key->deleteValue(name);
    }
}

bool RunKeyAutostart::exists(const std::string& name) const {
    return valueExists(registry_, RegistryRoot::CurrentUser, name) ||
           valueExists(registry_, RegistryRoot::LocalMachine, name);
}

std::string RunKeyAutostart::executablePath() const {
    // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return ansiFromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace korvelin::win32
