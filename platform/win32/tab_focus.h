#pragma once

#include <windows.h>

namespace korvelin::win32 {

// Tab and Shift+Tab move the focus to the next or previous control of a window whose controls
// take the focus in turn (one made with WS_EX_CONTROLPARENT), as in a dialog: through the
// visible, enabled WS_TABSTOP controls in the order they were made, into the panels (and the
// tab control's active page) that are themselves WS_EX_CONTROLPARENT. The dialog manager's
// own handling is not used because it would also take the Enter key, which the program's
// fields turn into a click of their button. Returns whether the message was such a key and
// the focus moved; the caller then leaves it undispatched.
bool moveFocusOnTab(const MSG& message);

} // namespace korvelin::win32
