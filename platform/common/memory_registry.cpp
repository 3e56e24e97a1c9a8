/*
 * Keeps the stored content of both roots in trees_, with read-only views mounted over paths. Every
 * lookup splits its path with splitKeyPath. A read tries the stored node first and then the first
 * mount that covers the path, and keys above a mount point are made up from the mount list. Writes
 * always land in trees_: each change copies trees_ first, and commit calls persist(), putting the
 * copy back when persist() returns false. Handles from openKey keep only the root, the path and
 * the rights, and look the key up again on every call.
 */
#include "platform/common/memory_registry.h"

#include <algorithm>
#include <utility>

namespace korvelin {
namespace {

// Only ASCII letters fold, so other bytes match only when they are equal and sort by their
// unsigned value.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Rights that need writable() already when a key is opened, even if the handle is later used only
// to read.
constexpr std::uint32_t kWriteRights = kKeySetValue | kKeyCreateSubKey;

} // namespace

// A prefix sorts first: "Soft" comes before "software".
bool RegistryNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                            return static_cast<unsigned char>(lowerAscii(x)) <
                                                   static_cast<unsigned char>(lowerAscii(y));
                                        });
}

// Two names are the same when neither sorts before the other, so "SOFTWARE" and "Software" match.
bool sameRegistryName(std::string_view a, std::string_view b) {
    return !RegistryNameLess{}(a, b) && !RegistryNameLess{}(b, a);
}

// The loop runs while start equals path.size() as well, so a last part with no closing backslash
// is taken. "\A\\b\" gives {"A", "b"}, and "" gives an empty path, which is the root.
KeyPath splitKeyPath(std::string_view path) {
    KeyPath parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An empty base contains every path.
bool keyPathWithin(const KeyPath& path, const KeyPath& base) {
    if (path.size() < base.size()) return false;
    for (std::size_t i = 0; i < base.size(); ++i)
        if (!sameRegistryName(path[i], base[i])) return false;
    return true;
}

// An empty path gives "", which a view reads as its mount point.
std::string joinKeyPath(const KeyPath& path) {
    std::string joined;
    for (const auto& part : path) {
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return joined;
}

// A handle: the key's place and the rights it was opened with. Every operation finds the
// key again, so a handle to a key deleted meanwhile fails instead of dangling.
class MemoryRegistryKey : public RegistryKey {
public:
    MemoryRegistryKey(MemoryRegistry& registry, RegistryRoot root, KeyPath path, std::uint32_t access)
        : registry_(registry), root_(root), path_(std::move(path)), access_(access) {}

    // Rights are checked before existence: a key deleted after it was opened gives Failed, and a
    // missing value gives NotFound.
    RegistryStatus queryValue(const std::string& name, RegistryValue& value) const override {
        if (!(access_ & kKeyQueryValue)) return RegistryStatus::AccessDenied;
        if (!registry_.exists(root_, path_)) return RegistryStatus::Failed;
        return registry_.queryValue(root_, path_, name, value) ? RegistryStatus::Ok : RegistryStatus::NotFound;
    }
    RegistryStatus setValue(const std::string& name, const RegistryValue& value) override {
        if (!(access_ & kKeySetValue)) return RegistryStatus::AccessDenied;
        return registry_.setValue(root_, path_, name, value);
    }
    RegistryStatus deleteValue(const std::string& name) override {
        if (!(access_ & kKeySetValue)) return RegistryStatus::AccessDenied;
        return registry_.deleteValue(root_, path_, name);
    }
    RegistryStatus subkeyNames(std::vector<std::string>& names) const override {
        if (!(access_ & kKeyEnumerateSubKeys)) return RegistryStatus::AccessDenied;
        if (!registry_.exists(root_, path_)) return RegistryStatus::Failed;
        names = registry_.subkeysOf(root_, path_);
        return RegistryStatus::Ok;
    }

private:
    MemoryRegistry& registry_;
    RegistryRoot root_;
    KeyPath path_;
    std::uint32_t access_;
};

// A key that exists only through a view is opened without being stored; the first value set there
// creates it in trees_.
std::unique_ptr<RegistryKey> MemoryRegistry::openKey(RegistryRoot root, const std::string& path,
                                                     std::uint32_t access, bool create) {
    KeyPath parts = splitKeyPath(path);
    // Deeper than kMaxKeyDepth parts is refused before any lookup.
    if (parts.size() > kMaxKeyDepth) return nullptr;
    if ((access & kWriteRights) && !writable(root, parts)) return nullptr;
    if (!exists(root, parts)) {
        // Creating needs writable() even when the rights asked for are read-only. makeStoredNode
        // adds every missing ancestor in one change, and commit takes all of them back if
        // persist() fails.
        if (!create || !writable(root, parts)) return nullptr;
        RegistryTrees before = trees_;
        makeStoredNode(root, parts);
        if (!commit(std::move(before))) return nullptr;
    }
    return std::make_unique<MemoryRegistryKey>(*this, root, std::move(parts), access);
}

RegistryStatus MemoryRegistry::deleteKey(RegistryRoot root, const std::string& path) {
    const KeyPath parts = splitKeyPath(path);
    // The root itself cannot be deleted.
    if (parts.empty()) return RegistryStatus::AccessDenied;
    const RegistryNode* node = storedNode(root, parts);
    // A key that only a view shows reports AccessDenied, and a key that nothing shows reports
    // NotFound.
    if (!node) return exists(root, parts) ? RegistryStatus::AccessDenied : RegistryStatus::NotFound;
    // A key with any subkeys, stored or shown, or one that a mount covers, is refused.
    if (!subkeysOf(root, parts).empty() || viewAt(root, parts).view || !writable(root, parts))
        return RegistryStatus::AccessDenied;
    RegistryTrees before = trees_;
    KeyPath parent = parts;
    parent.pop_back();
    // The parent is stored because the child is, so mutableNode does not return null here.
    mutableNode(root, parent)->subkeys.erase(parts.back());
    return commit(std::move(before)) ? RegistryStatus::Ok : RegistryStatus::AccessDenied;
}

// Mounts are kept in order, and viewAt takes the first that covers a path, so on overlap an
// earlier mount wins.
void MemoryRegistry::mount(RegistryRoot root, const std::string& path, std::shared_ptr<const RegistryView> view) {
    mounts_.push_back({root, splitKeyPath(path), std::move(view)});
}

RegistryNode* MemoryRegistry::mutableNode(RegistryRoot root, const KeyPath& path) {
    // Shares storedNode's walk; the const_cast only undoes the const that std::as_const added.
    return const_cast<RegistryNode*>(std::as_const(*this).storedNode(root, path));
}

const RegistryNode* MemoryRegistry::storedNode(RegistryRoot root, const KeyPath& path) const {
    // An empty path gives the root node itself, never null. Each level matches without regard to
    // case through the maps' comparator.
    const RegistryNode* node = &trees_[root];
    for (const auto& part : path) {
        const auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) return nullptr;
        node = &it->second;
    }
    return node;
}

RegistryNode& MemoryRegistry::makeStoredNode(RegistryRoot root, const KeyPath& path) {
    RegistryNode* node = &trees_[root];
    // Existing levels are kept; missing ones are added with the spelling given.
    for (const auto& part : path) node = &node->subkeys[part];
    return *node;
}

MemoryRegistry::ViewPlace MemoryRegistry::viewAt(RegistryRoot root, const KeyPath& path) const {
    for (const auto& m : mounts_) {
        if (m.root != root || !keyPathWithin(path, m.at)) continue;
        const KeyPath relative(path.begin() + static_cast<std::ptrdiff_t>(m.at.size()), path.end());
        return {m.view.get(), joinKeyPath(relative)};
    }
    return {};
}

// With a mount at SYSTEM\CurrentControlSet\Control\Class, "SYSTEM" exists unstored only while that
// view's keyExists("") is true.
bool MemoryRegistry::exists(RegistryRoot root, const KeyPath& path) const {
    if (storedNode(root, path)) return true;
    const ViewPlace place = viewAt(root, path);
    if (place.view) return place.view->keyExists(place.relative);
    // The keys above a mount point exist as long as the view shows something there.
    return std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& m) {
        return m.root == root && m.at.size() > path.size() && keyPathWithin(m.at, path) && m.view->keyExists("");
    });
}

// Joins three sources: the stored subkeys, the view's subkeys, and the next part toward each
// deeper mount point. stable_sort keeps them in that order among equal names, so unique drops the
// view's or the mount's spelling in favour of the stored one.
std::vector<std::string> MemoryRegistry::subkeysOf(RegistryRoot root, const KeyPath& path) const {
    std::vector<std::string> names;
    if (const RegistryNode* node = storedNode(root, path))
        for (const auto& [name, child] : node->subkeys) names.push_back(name);
    const ViewPlace place = viewAt(root, path);
    if (place.view) {
        const auto shown = place.view->subkeyNames(place.relative);
        names.insert(names.end(), shown.begin(), shown.end());
    }
    for (const auto& m : mounts_)
        if (m.root == root && m.at.size() > path.size() && keyPathWithin(m.at, path) && m.view->keyExists(""))
            names.push_back(m.at[path.size()]);
    std::stable_sort(names.begin(), names.end(), RegistryNameLess{});
    names.erase(std::unique(names.begin(), names.end(), sameRegistryName), names.end());
    return names;
}

bool MemoryRegistry::queryValue(RegistryRoot root, const KeyPath& path, const std::string& name,
                                RegistryValue& value) const {
    // A stored value hides the view's value of the same name.
    if (const RegistryNode* node = storedNode(root, path)) {
        const auto it = node->values.find(name);
        if (it != node->values.end()) {
            value = it->second;
            return true;
        }
    }
    const ViewPlace place = viewAt(root, path);
    return place.view && place.view->value(place.relative, name, value);
}

RegistryStatus MemoryRegistry::setValue(RegistryRoot root, const KeyPath& path, const std::string& name,
                                        const RegistryValue& value) {
    // Called even for requests that fail below.
    onSetValue(root, path, name, value);
    if (!exists(root, path)) return RegistryStatus::Failed;
    if (!writable(root, path)) return RegistryStatus::AccessDenied;
    // Writing what is already stored changes nothing, so nothing needs saving.
    if (const RegistryNode* node = storedNode(root, path)) {
        const auto it = node->values.find(name);
        // Returns Ok without calling persist() when the value is unchanged.
        if (it != node->values.end() && it->second == value) return RegistryStatus::Ok;
    }
    RegistryTrees before = trees_;
    // For a key that only a view shows, this stores the key in trees_ as well.
    makeStoredNode(root, path).values[name] = value;
    return commit(std::move(before)) ? RegistryStatus::Ok : RegistryStatus::AccessDenied;
}

RegistryStatus MemoryRegistry::deleteValue(RegistryRoot root, const KeyPath& path, const std::string& name) {
    if (!exists(root, path)) return RegistryStatus::Failed;
    RegistryNode* node = mutableNode(root, path);
    // A value that only a view shows cannot be deleted (AccessDenied). writable() is checked only
    // after that, so a missing value on a locked key still gives NotFound.
    if (!node || node->values.find(name) == node->values.end()) {
        RegistryValue shown;
        return queryValue(root, path, name, shown) ? RegistryStatus::AccessDenied : RegistryStatus::NotFound;
    }
    if (!writable(root, path)) return RegistryStatus::AccessDenied;
    RegistryTrees before = trees_;
    node->values.erase(name);
    return commit(std::move(before)) ? RegistryStatus::Ok : RegistryStatus::AccessDenied;
}

// The caller copies trees_ before changing it, so a refusal here restores exactly the state before
// that one operation.
bool MemoryRegistry::commit(RegistryTrees before) {
    if (persist()) return true;
    trees_ = std::move(before);
    return false;
}

} // namespace korvelin
