#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/device_registry.h"

namespace korvelin::sim {

// The device classes in memory, filled by a test or the demo. Keys are created on demand by
// the setters; subkeys list in name order, as the system lists them.
class SimDeviceRegistry : public DeviceRegistry {
public:
    SimDeviceRegistry();

    // Creates the key (and the keys above it) under HKEY_LOCAL_MACHINE.
    void addKey(const std::string& path);
    void setValue(const std::string& path, const std::string& name, RegistryValue value);
    void setText(const std::string& path, const std::string& name, const std::string& text) {
        setValue(path, name, {RegistryValue::Type::Text, text});
    }
    // The key can be opened for reading only, as for a user without write rights to it.
    void denyWriteAccess(const std::string& path);

    std::unique_ptr<DeviceKey> openKey(int root, const std::string& path, std::uint32_t access) override;

    struct Node {
        std::map<std::string, RegistryValue> values;
        std::map<std::string, std::shared_ptr<Node>> subkeys;
        bool readOnly = false;
    };

private:
    std::shared_ptr<Node> find(const std::string& path, bool create);
    std::shared_ptr<Node> root_;
};

} // namespace korvelin::sim
