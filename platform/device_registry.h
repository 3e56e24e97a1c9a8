#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvelin {

// A registry value as stored: its type and its bytes (text without its terminating zero).
struct RegistryValue {
    enum class Type { Text, ExpandText, MultiText, Binary, Number };
    Type type = Type::Text;
    std::string data;

    // What a text read accepts: plain and expandable strings.
    bool isText() const { return type == Type::Text || type == Type::ExpandText; }
};

// One open key of the machine-wide device classes.
class DeviceKey {
public:
    virtual ~DeviceKey() = default;
    // The named value; nullopt when the key has no value of that name.
    virtual std::optional<RegistryValue> value(const std::string& name) const = 0;
    // The names of the key's subkeys, in a stable order.
    virtual std::vector<std::string> subkeyNames() const = 0;
};

// The machine-wide device classes (Ports, Modem) as the device scan reads them: a read-only
// view for the scan's walk. The settings keep their own store.
class DeviceRegistry {
public:
    // HKEY_LOCAL_MACHINE, the root the device classes live under (numbered as Windows does).
    static constexpr int kLocalMachine = static_cast<int>(0x80000002u);
    // KEY_READ with the rights to set values and create subkeys.
    static constexpr std::uint32_t kReadWriteAccess = 0x2001F;

    virtual ~DeviceRegistry() = default;
    // Opens `path` ("SYSTEM\\CurrentControlSet\\...") under `root` without creating it;
    // nullptr when the key is absent or the access asked for is not granted.
    virtual std::unique_ptr<DeviceKey> openKey(int root, const std::string& path, std::uint32_t access) = 0;
};

} // namespace korvelin
