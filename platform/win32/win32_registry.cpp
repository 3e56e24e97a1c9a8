/*
 * Maps the core's Registry and RegistryKey onto the wide registry API. openKey opens or creates a
 * key and hands its HKEY to a Win32RegistryKey, which closes it when destroyed. Every result
 * passes through statusOf. Text values (REG_SZ, REG_EXPAND_SZ) are converted between the core's
 * bytes and UTF-16 by storedBytes and coreBytes; values of other types pass as raw bytes.
 */
#include "platform/win32/win32_registry.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

// Any root other than CurrentUser means HKEY_LOCAL_MACHINE.
HKEY rootKey(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Only three Windows results have a status of their own; any other code becomes Failed.
RegistryStatus statusOf(LSTATUS result) {
    switch (result) {
    case ERROR_SUCCESS: return RegistryStatus::Ok;
    case ERROR_FILE_NOT_FOUND: return RegistryStatus::NotFound;
    case ERROR_ACCESS_DENIED: return RegistryStatus::AccessDenied;
    default: return RegistryStatus::Failed;
    }
}

bool isText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The registry keeps text as UTF-16 with its NUL; the core's form is Windows-1251 with its NUL.
std::string storedBytes(DWORD type, const std::string& data) {
    if (!isText(type)) return data;
    const std::wstring wide = wideFromAnsi(data);
    // The byte count is two per UTF-16 unit: three wide characters give six bytes.
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

std::string coreBytes(DWORD type, const std::string& stored) {
    if (!isText(type)) return stored;
    // An odd trailing byte is dropped: seven stored bytes give three wide characters.
    std::wstring wide(stored.size() / sizeof(wchar_t), L'\0');
    stored.copy(reinterpret_cast<char*>(wide.data()), wide.size() * sizeof(wchar_t));
    return ansiFromWide(wide);
}

class Win32RegistryKey : public RegistryKey {
public:
    explicit Win32RegistryKey(HKEY key) : key_(key) {}
    ~Win32RegistryKey() override { RegCloseKey(key_); }
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

    RegistryStatus queryValue(const std::string& name, RegistryValue& value) const override {
        const std::wstring wideName = wideFromAnsi(name);
        DWORD type = 0;
        DWORD size = 0;
        // With no buffer, this call only reports the value's type and its size in bytes.
        LSTATUS result = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size);
        std::string stored;
        // The value may grow between asking its size and reading it.
        while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
            // ERROR_MORE_DATA leaves the needed size in size, so each pass grows the buffer to it
            // and reads again; any other error ends the loop.
            stored.resize(size);
            result = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(stored.data()), &size);
            if (result == ERROR_SUCCESS) break;
        }
        if (result != ERROR_SUCCESS) return statusOf(result);
        // After a successful read, size holds the bytes actually written, which may be fewer than
        // the buffer holds.
        stored.resize(size);
        // The Windows type number is taken unchanged as the RegistryType.
        value = {static_cast<RegistryType>(type), coreBytes(type, stored)};
        return RegistryStatus::Ok;
    }

    RegistryStatus setValue(const std::string& name, const RegistryValue& value) override {
        const auto type = static_cast<DWORD>(value.type);
        const std::string stored = storedBytes(type, value.data);
        return statusOf(RegSetValueExW(key_, wideFromAnsi(name).c_str(), 0, type,
                                       reinterpret_cast<const BYTE*>(stored.data()),
                                       static_cast<DWORD>(stored.size())));
    }

    RegistryStatus deleteValue(const std::string& name) override {
        return statusOf(RegDeleteValueW(key_, wideFromAnsi(name).c_str()));
    }

    RegistryStatus subkeyNames(std::vector<std::string>& names) const override {
        // When enumeration fails partway, names keeps the names read before the error.
        names.clear();
        // Key names are at most 255 characters.
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            // The call overwrites length with the name's length, so it is reset to the buffer size
            // on every pass.
            DWORD length = 256;
            const LSTATUS result = RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS) return RegistryStatus::Ok;
            if (result != ERROR_SUCCESS) return statusOf(result);
            // The length excludes the terminating NUL, so the name is copied without it.
            names.push_back(ansiFromWide({name, length}));
        }
    }

private:
    HKEY key_;
};

} // namespace

std::unique_ptr<RegistryKey> Win32Registry::openKey(RegistryRoot root, const std::string& path, std::uint32_t access,
                                                    bool create) {
    const std::wstring widePath = wideFromAnsi(path);
    HKEY key = nullptr;
    LSTATUS result =
        create ? RegCreateKeyExW(rootKey(root), widePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                 &key, nullptr)
               : RegOpenKeyExW(rootKey(root), widePath.c_str(), 0, access, &key);
    // The machine's keys (the device classes) are read-only to a user without elevation: a key
    // asked for reading and writing is still opened for reading, and a write to it is refused.
    if (!create && result == ERROR_ACCESS_DENIED && (access & KEY_READ) == KEY_READ && access != KEY_READ)
        result = RegOpenKeyExW(rootKey(root), widePath.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) return nullptr;
    // The wrapper now owns the handle and closes it; this may be the read-only handle from the
    // fallback above.
    return std::make_unique<Win32RegistryKey>(key);
}

RegistryStatus Win32Registry::deleteKey(RegistryRoot root, const std::string& path) {
    return statusOf(RegDeleteKeyW(rootKey(root), wideFromAnsi(path).c_str()));
}

} // namespace korvelin::win32
