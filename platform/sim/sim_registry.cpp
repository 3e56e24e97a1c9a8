/*
 * Adds test controls to the in-memory registry: seeding values directly, reading them back,
 * refusing writes under chosen keys and logging every set request. put copies the whole tree set,
 * edits the copy and installs it with replaceTrees.
 */
#include "platform/sim/sim_registry.h"

#include <algorithm>

namespace korvelin::sim {

void SimRegistry::put(RegistryRoot root, const std::string& path, const std::string& name, RegistryValue value) {
    RegistryTrees content = trees();
    RegistryNode* node = &content[root];
    // operator[] creates each missing subkey along the path, so putting into a new key makes its
    // whole chain.
    for (const auto& part : splitKeyPath(path)) node = &node->subkeys[part];
    node->values[name] = std::move(value);
    replaceTrees(std::move(content));
}

void SimRegistry::putText(RegistryRoot root, const std::string& path, const std::string& name,
                          const std::string& text) {
    // The text is stored with a terminating NUL, and text() cuts at the first one.
    put(root, path, name, {RegistryType::Sz, text + '\0'});
}

const RegistryValue* SimRegistry::value(RegistryRoot root, const std::string& path, const std::string& name) const {
    const RegistryNode* node = storedNode(root, splitKeyPath(path));
    if (!node) return nullptr;
    const auto it = node->values.find(name);
    return it == node->values.end() ? nullptr : &it->second;
}

std::string SimRegistry::text(RegistryRoot root, const std::string& path, const std::string& name) const {
    const RegistryValue* v = value(root, path, name);
    if (!v) return "<missing>";
    // When the data holds no NUL, find gives npos and the whole data is returned.
    return v->data.substr(0, v->data.find('\0'));
}

bool SimRegistry::hasKey(RegistryRoot root, const std::string& path) const {
    return storedNode(root, splitKeyPath(path)) != nullptr;
}

void SimRegistry::refuseWritesUnder(RegistryRoot root, const std::string& path) {
    refused_.emplace_back(root, splitKeyPath(path));
}

bool SimRegistry::writable(RegistryRoot root, const KeyPath& path) const {
    // A path is writable unless some refusal for the same root has keyPathWithin true for it; with
    // no refusals, every path is writable.
    return std::none_of(refused_.begin(), refused_.end(), [&](const auto& refused) {
        return refused.first == root && keyPathWithin(path, refused.second);
    });
}

void SimRegistry::onSetValue(RegistryRoot root, const KeyPath& path, const std::string& name,
                             const RegistryValue& value) {
    // The path is joined back into one string, so tests can compare it with the text they passed.
    writes_.push_back({root, joinKeyPath(path), name, value});
}

} // namespace korvelin::sim
