#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

// The text a report list view shows in a cell (Windows-1251).
inline std::string listText(HWND list, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return ansiFromWide(text);
}

} // namespace korvelin::win32
