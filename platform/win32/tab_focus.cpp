#include "platform/win32/tab_focus.h"

#include <algorithm>
#include <vector>

namespace korvelin::win32 {
namespace {

bool hasStyle(HWND window, LONG style) { return (GetWindowLongW(window, GWL_STYLE) & style) == style; }
bool hasExStyle(HWND window, LONG style) { return (GetWindowLongW(window, GWL_EXSTYLE) & style) == style; }

// The stops under `parent`, depth first in the order the windows were made. A control that is
// a stop and holds controls of its own (the tab control over its pages) comes before them.
void collectStops(HWND parent, std::vector<HWND>& stops) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!hasStyle(child, WS_VISIBLE) || hasStyle(child, WS_DISABLED)) continue;
        if (hasStyle(child, WS_TABSTOP)) stops.push_back(child);
        if (hasExStyle(child, WS_EX_CONTROLPARENT)) collectStops(child, stops);
    }
}

} // namespace

bool moveFocusOnTab(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || !message.hwnd) return false;
    if (GetKeyState(VK_CONTROL) < 0) return false;
    const HWND top = GetAncestor(message.hwnd, GA_ROOT);
    if (!top || !hasExStyle(top, WS_EX_CONTROLPARENT)) return false;
    // A control that takes Tab as its own input keeps it.
    if (SendMessageW(message.hwnd, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&message)) & DLGC_WANTTAB) return false;

    std::vector<HWND> stops;
    collectStops(top, stops);
    if (stops.empty()) return false;
    // The focus may be inside a stop (the edit field of a combo box); the innermost stop counts.
    const auto current = std::find_if(stops.rbegin(), stops.rend(), [&](HWND stop) {
        return stop == message.hwnd || IsChild(stop, message.hwnd);
    });
    const bool backwards = GetKeyState(VK_SHIFT) < 0;
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t index = current == stops.rend() ? (backwards ? 0 : -1) : stops.rend() - current - 1;
    index = (index + (backwards ? count - 1 : 1)) % count;
    const HWND next = stops[static_cast<std::size_t>(index)];
    SetFocus(next);
    // As in a dialog, an edit field reached with Tab has its text selected.
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
    return true;
}

} // namespace korvelin::win32
