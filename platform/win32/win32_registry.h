#pragma once

#include "platform/registry.h"

namespace korvelin::win32 {

// The Windows registry itself: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE through the wide
// API. Names and text are Windows-1251 in the core and UTF-16 in the registry, so a value
// written here reads the same in regedit on any system.
class Win32Registry : public Registry {
public:
    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const std::string& path, std::uint32_t access,
                                         bool create) override;
    RegistryStatus deleteKey(RegistryRoot root, const std::string& path) override;
};

} // namespace korvelin::win32
