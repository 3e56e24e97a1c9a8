#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

// Typed reads and writes over the registry with the program's error texts: a value of
// another type than asked for is "Invalid data type for '%s'", a refused write is
// "Failed to set data for '%s'" (the value name in place of %s). Both are KorvelinError.
namespace korvelin {

std::string invalidDataTypeText(const std::string& valueName);
std::string failedToSetDataText(const std::string& valueName);

bool valueExists(const RegistryKey& key, const std::string& name);
// The text of a REG_SZ or REG_EXPAND_SZ value (not expanded), up to its first NUL; nothing
// for any other type.
std::optional<std::string> valueText(const RegistryValue& value);
// The text of a value as valueText() gives it; nothing when the value is missing. A value
// of any other type throws.
std::optional<std::string> readTextValue(const RegistryKey& key, const std::string& name);
// Writes REG_SZ with its terminating NUL. A null key (one that could not be opened) fails
// like a refused write.
void writeTextValue(RegistryKey* key, const std::string& name, const std::string& text);
// Binary data into a buffer of `capacity` bytes; the byte count, 0 when the value is
// missing. A text or number value, or one longer than the buffer, throws.
std::size_t readBinaryValue(const RegistryKey& key, const std::string& name, void* buffer, std::size_t capacity);
void writeBinaryValue(RegistryKey* key, const std::string& name, const void* bytes, std::size_t size);
// The subkey names; empty when they cannot be listed.
std::vector<std::string> subkeyNames(const RegistryKey& key);
// Deletes the key with all its values and subkeys, deepest first. Silent when the key is
// missing; whatever cannot be deleted stays.
void eraseKeyTree(Registry& registry, RegistryRoot root, const std::string& path);

} // namespace korvelin
