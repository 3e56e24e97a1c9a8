/*
 * Keeps the simulated device keys as a tree of Nodes under one root and hands out read-only views
 * of them; the setters build missing keys, while openKey only finds existing ones. A view shares
 * its Node, so values set afterwards show through it.
 */
#include "platform/sim/sim_device_registry.h"

#include <sstream>

namespace korvelin::sim {
namespace {

// The two write bits of the registry access rights: kKeyRead (0x20019) has neither, kKeyWrite
// (0x20006) has both.
constexpr std::uint32_t kWriteRights = 0x0006; // set values, create subkeys

class SimDeviceKey : public DeviceKey {
public:
    explicit SimDeviceKey(std::shared_ptr<const SimDeviceRegistry::Node> node) : node_(std::move(node)) {}
    std::optional<RegistryValue> value(const std::string& name) const override {
        const auto it = node_->values.find(name);
        if (it == node_->values.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> subkeyNames() const override {
        std::vector<std::string> names;
        for (const auto& [name, node] : node_->subkeys) names.push_back(name);
        return names;
    }

private:
    std::shared_ptr<const SimDeviceRegistry::Node> node_;
};

} // namespace

SimDeviceRegistry::SimDeviceRegistry() : root_(std::make_shared<Node>()) {}

std::shared_ptr<SimDeviceRegistry::Node> SimDeviceRegistry::find(const std::string& path, bool create) {
    std::shared_ptr<Node> node = root_;
    std::istringstream parts(path);
    // Leading, trailing and doubled backslashes give empty parts, which are skipped, and an empty
    // path gives the root; names must match exactly, case included.
    for (std::string part; std::getline(parts, part, '\\');) {
        if (part.empty()) continue;
        const auto it = node->subkeys.find(part);
        if (it != node->subkeys.end()) {
            node = it->second;
            continue;
        }
        if (!create) return nullptr;
        node = node->subkeys[part] = std::make_shared<Node>();
    }
    return node;
}

void SimDeviceRegistry::addKey(const std::string& path) { find(path, true); }

void SimDeviceRegistry::setValue(const std::string& path, const std::string& name, RegistryValue value) {
    find(path, true)->values[name] = std::move(value);
}

void SimDeviceRegistry::denyWriteAccess(const std::string& path) { find(path, true)->readOnly = true; }

std::unique_ptr<DeviceKey> SimDeviceRegistry::openKey(int root, const std::string& path, std::uint32_t access) {
    if (root != kLocalMachine) return nullptr;
    const std::shared_ptr<Node> node = find(path, false);
    // Only HKEY_LOCAL_MACHINE exists here. A read-only key still opens for reading, since kKeyRead
    // & 0x0006 is 0, but any request holding a write bit gets null.
    if (!node || (node->readOnly && (access & kWriteRights))) return nullptr;
    return std::make_unique<SimDeviceKey>(node);
}

} // namespace korvelin::sim
