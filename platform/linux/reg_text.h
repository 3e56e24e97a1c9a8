#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/common/memory_registry.h"

// The registry's text form, the syntax of exported .reg files, in UTF-8:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Korvelin\StrKey]
//   "USSD"="*100#"
//   "Window"=hex:a6,02,00,00
//   "Path"=hex(2):25,00,41,00,00,00
//   "Count"=dword:0000002a
//
// Strings are quoted with \\ and \" escaped; REG_EXPAND_SZ (and any REG_SZ that a quoted
// line cannot carry) is written as UTF-16LE bytes, hex(2) or hex(1), as regedit does; other
// types as hex(n) bytes. Names and text in memory are Windows-1251.
namespace korvelin {

// Nothing when a name in the trees would not read back as it is (a line break, 0x98).
std::optional<std::string> formatRegText(const RegistryTrees& trees);
// Nothing when the text is not such a file (anything unknown counts as damage).
std::optional<RegistryTrees> parseRegText(std::string_view text);

} // namespace korvelin
