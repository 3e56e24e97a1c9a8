#pragma once

#include <string>
#include <vector>

#include "platform/common/memory_registry.h"

namespace korvelin::sim {

// The simulated machine's registry: in memory, filled and inspected by the test. It can
// refuse every change under a key, as a registry refuses a user without write rights.
class SimRegistry : public MemoryRegistry {
public:
    struct Write {
        RegistryRoot root;
        std::string path;
        std::string name;
        RegistryValue value;
    };

    // Stores a value directly (creating its key), as a test's starting content.
    void put(RegistryRoot root, const std::string& path, const std::string& name, RegistryValue value);
    void putText(RegistryRoot root, const std::string& path, const std::string& name, const std::string& text);
    // The stored value, if any; nullptr when absent.
    const RegistryValue* value(RegistryRoot root, const std::string& path, const std::string& name) const;
    // The stored text up to its first NUL; "<missing>" when absent (lets tests tell "" apart).
    std::string text(RegistryRoot root, const std::string& path, const std::string& name) const;
    bool hasKey(RegistryRoot root, const std::string& path) const;

    // From now on, the key at `path` and everything below it may not be changed or opened
    // with rights to change it.
    void refuseWritesUnder(RegistryRoot root, const std::string& path);
    // Pretends the medium was unreadable at start and kept under `name`.
    void setUnreadableKeptAs(std::string name) { keptAs_ = std::move(name); }
    std::string unreadableKeptAs() const override { return keptAs_; }

    // Every request to set a value, refused or not, in order.
    const std::vector<Write>& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }

protected:
    bool writable(RegistryRoot root, const KeyPath& path) const override;
    void onSetValue(RegistryRoot root, const KeyPath& path, const std::string& name,
                    const RegistryValue& value) override;

private:
    std::vector<std::pair<RegistryRoot, KeyPath>> refused_;
    std::vector<Write> writes_;
    std::string keptAs_;
};

} // namespace korvelin::sim
