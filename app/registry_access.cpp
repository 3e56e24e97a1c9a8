/*
 * Reads and writes named registry values and erases key trees over RegistryKey and Registry. An
 * absent value gives an empty optional or a zero size. A value of the wrong type, a failed write
 * or a null key throws KorvelinError with one of two fixed texts that name the value.
 */
#include "app/registry_access.h"

#include <cstring>

#include "app/dispatch.h"

namespace korvelin {

std::string invalidDataTypeText(const std::string& valueName) {
    return "Invalid data type for '" + valueName + "'";
}

std::string failedToSetDataText(const std::string& valueName) {
    return "Failed to set data for '" + valueName + "'";
}

bool valueExists(const RegistryKey& key, const std::string& name) {
    RegistryValue value;
    return key.queryValue(name, value) == RegistryStatus::Ok;
}

// Accepts only Sz and ExpandSz. The data is cut at the first NUL, and data with no NUL is returned
// whole.
std::optional<std::string> valueText(const RegistryValue& value) {
    if (value.type != RegistryType::Sz && value.type != RegistryType::ExpandSz) return std::nullopt;
    return value.data.substr(0, value.data.find('\0'));
}

// An absent value gives nullopt, but a present value that is not text throws.
std::optional<std::string> readTextValue(const RegistryKey& key, const std::string& name) {
    RegistryValue value;
    if (key.queryValue(name, value) != RegistryStatus::Ok) return std::nullopt;
    auto text = valueText(value);
    if (!text) throw KorvelinError(invalidDataTypeText(name));
    return text;
}

void writeTextValue(RegistryKey* key, const std::string& name, const std::string& text) {
    // The stored data carries a terminating NUL, which valueText removes on reading.
    const RegistryValue value{RegistryType::Sz, text + '\0'};
    if (!key || key->setValue(name, value) != RegistryStatus::Ok) throw KorvelinError(failedToSetDataText(name));
}

// Returns 0 both for an absent value and for an empty one. The buffer is untouched when the type
// is text or Dword or the data exceeds capacity, and then it throws.
std::size_t readBinaryValue(const RegistryKey& key, const std::string& name, void* buffer, std::size_t capacity) {
    RegistryValue value;
    if (key.queryValue(name, value) != RegistryStatus::Ok) return 0;
    const bool textOrNumber = value.type == RegistryType::Sz || value.type == RegistryType::ExpandSz ||
                              value.type == RegistryType::Dword;
    if (textOrNumber || value.data.size() > capacity) throw KorvelinError(invalidDataTypeText(name));
    if (!value.data.empty()) std::memcpy(buffer, value.data.data(), value.data.size());
    return value.data.size();
}

void writeBinaryValue(RegistryKey* key, const std::string& name, const void* bytes, std::size_t size) {
    const RegistryValue value{RegistryType::Binary, std::string(static_cast<const char*>(bytes), size)};
    if (!key || key->setValue(name, value) != RegistryStatus::Ok) throw KorvelinError(failedToSetDataText(name));
}

std::vector<std::string> subkeyNames(const RegistryKey& key) {
    std::vector<std::string> names;
    // A failed enumeration gives an empty list rather than a partial one.
    if (key.subkeyNames(names) != RegistryStatus::Ok) names.clear();
    return names;
}

void eraseKeyTree(Registry& registry, RegistryRoot root, const std::string& path) {
    // Subkeys are erased depth first before their parent. If the key cannot be opened, deleting it
    // is still attempted, and the result of deleteKey is not checked.
    if (const auto key = registry.openKey(root, path, kKeyRead, false))
        for (const auto& name : subkeyNames(*key)) eraseKeyTree(registry, root, path + "\\" + name);
    registry.deleteKey(root, path);
}

} // namespace korvelin
