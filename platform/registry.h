#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The registry as the core sees it: a typed hierarchical store under two roots. Key paths
// are backslash-separated ("Software\Korvelin\StrKey"); names and text are Windows-1251
// bytes. Key and value names compare without regard to ASCII case and keep the case they
// were first written with. The core turns failures into the program's error texts
// (app/registry_access.h); a realisation only answers with status codes.
namespace korvelin {

enum class RegistryRoot { CurrentUser, LocalMachine };

// Access rights asked for when a key is opened, numbered as the Windows registry numbers them.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyReadWrite = kKeyRead | kKeyWrite; // 0x2001F
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Value types, numbered as the Windows registry numbers them; other numbers may occur in
// a store and are kept as they are.
enum class RegistryType : std::uint32_t { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4 };

// A value as stored: its type and its raw bytes. Text (REG_SZ, REG_EXPAND_SZ) is
// Windows-1251 with its terminating NUL; a REG_DWORD is 4 bytes, little-endian.
struct RegistryValue {
    RegistryType type = RegistryType::None;
    std::string data;
    bool operator==(const RegistryValue&) const = default;
};

enum class RegistryStatus {
    Ok,
    NotFound,     // no such key or value
    AccessDenied, // the key was not opened for this, or the store refuses it
    Failed,       // the key has gone since it was opened, or anything else
};

// A key opened with some access rights; closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    virtual RegistryStatus queryValue(const std::string& name, RegistryValue& value) const = 0;
    virtual RegistryStatus setValue(const std::string& name, const RegistryValue& value) = 0;
    virtual RegistryStatus deleteValue(const std::string& name) = 0;
    // The names of the direct subkeys, always in the same order for the same content.
    virtual RegistryStatus subkeyNames(std::vector<std::string>& names) const = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Opens the key at `path` under `root`; with `create`, makes it and every missing key
    // above it first. Null when the key is missing (and not created) or may not be opened
    // with `access`.
    virtual std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const std::string& path,
                                                 std::uint32_t access, bool create) = 0;
    // Deletes a key with its values; a key that still has subkeys is refused (AccessDenied).
    virtual RegistryStatus deleteKey(RegistryRoot root, const std::string& path) = 0;
    // When the store's medium could not be read at start, the realisation put it aside and
    // began empty: the name it was kept under (Windows-1251), for telling the user once.
    virtual std::string unreadableKeptAs() const { return {}; }
    // When the medium exists but could not be read at all, the realisation left it where it
    // is, began empty and refuses every change for this run: true, for telling the user once.
    virtual bool unreadableLeftInPlace() const { return false; }
};

} // namespace korvelin
