#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

// The registry held in memory: the whole store of the simulation, and the working copy of
// the registry file. Realisations add what they need through the protected hooks.
namespace korvelin {

// Registry names compare without regard to ASCII case.
struct RegistryNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
};
bool sameRegistryName(std::string_view a, std::string_view b);

struct RegistryNode {
    std::map<std::string, RegistryValue, RegistryNameLess> values;
    std::map<std::string, RegistryNode, RegistryNameLess> subkeys;
    bool operator==(const RegistryNode&) const = default;
};

// The stored content of both roots.
struct RegistryTrees {
    RegistryNode currentUser;
    RegistryNode localMachine;
    RegistryNode& operator[](RegistryRoot root) { return root == RegistryRoot::CurrentUser ? currentUser : localMachine; }
    const RegistryNode& operator[](RegistryRoot root) const {
        return root == RegistryRoot::CurrentUser ? currentUser : localMachine;
    }
    bool operator==(const RegistryTrees&) const = default;
};

// A read-only subtree made elsewhere (for example the device classes synthesised from the
// hardware), mounted at a key. Paths are relative to the mount point; "" is the point itself.
class RegistryView {
public:
    virtual ~RegistryView() = default;
    virtual bool keyExists(const std::string& path) const = 0;
    virtual std::vector<std::string> subkeyNames(const std::string& path) const = 0;
    virtual bool value(const std::string& path, const std::string& name, RegistryValue& value) const = 0;
};

using KeyPath = std::vector<std::string>;
// Windows keeps a registry tree at most this many keys deep; a deeper path is refused, and in
// a settings file it is damage.
constexpr std::size_t kMaxKeyDepth = 512;
// "Software\Korvelin\" gives {"Software", "Korvelin"}: empty parts are dropped.
KeyPath splitKeyPath(std::string_view path);
std::string joinKeyPath(const KeyPath& path);
// True when `path` is `base` or lies below it.
bool keyPathWithin(const KeyPath& path, const KeyPath& base);

class MemoryRegistry : public Registry {
public:
    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const std::string& path, std::uint32_t access,
                                         bool create) override;
    RegistryStatus deleteKey(RegistryRoot root, const std::string& path) override;

    // Shows `view` at `path`: its keys and values read as if stored; a value written there
    // is stored (and then read instead of the view's), the view itself is never changed.
    void mount(RegistryRoot root, const std::string& path, std::shared_ptr<const RegistryView> view);

    // The stored content, without mounted views.
    const RegistryTrees& trees() const { return trees_; }
    // The stored key at `path`; nullptr when it is not stored.
    const RegistryNode* storedNode(RegistryRoot root, const KeyPath& path) const;

protected:
    // Runs after every change of the stored content; false undoes the change, and the
    // operation fails with AccessDenied.
    virtual bool persist() { return true; }
    // Whether the key may be changed or opened with rights to change it.
    virtual bool writable(RegistryRoot, const KeyPath&) const { return true; }
    // Every request to set a value, before anything is decided (the simulation records them).
    virtual void onSetValue(RegistryRoot, const KeyPath&, const std::string&, const RegistryValue&) {}

    void replaceTrees(RegistryTrees trees) { trees_ = std::move(trees); }

private:
    friend class MemoryRegistryKey;
    struct Mount {
        RegistryRoot root;
        KeyPath at;
        std::shared_ptr<const RegistryView> view;
    };
    struct ViewPlace {
        const RegistryView* view = nullptr;
        std::string relative;
    };

    RegistryNode* mutableNode(RegistryRoot root, const KeyPath& path);
    RegistryNode& makeStoredNode(RegistryRoot root, const KeyPath& path);
    ViewPlace viewAt(RegistryRoot root, const KeyPath& path) const;
    bool exists(RegistryRoot root, const KeyPath& path) const;
    std::vector<std::string> subkeysOf(RegistryRoot root, const KeyPath& path) const;
    bool queryValue(RegistryRoot root, const KeyPath& path, const std::string& name, RegistryValue& value) const;
    RegistryStatus setValue(RegistryRoot root, const KeyPath& path, const std::string& name,
                            const RegistryValue& value);
    RegistryStatus deleteValue(RegistryRoot root, const KeyPath& path, const std::string& name);
    // Keeps a change when persist() agrees, else puts the content back as it was.
    bool commit(RegistryTrees before);

    RegistryTrees trees_;
    std::vector<Mount> mounts_;
};

} // namespace korvelin
