#pragma once

#include <windows.h>

namespace korvelin::win32 {

// The object a window of ours belongs to, kept in the window's user data, where its window
// procedure finds it. Cleared before the object goes, so that messages the window still gets
// while it is destroyed reach DefWindowProc instead of a dead object.
template <class Owner>
void setWindowOwner(HWND window, Owner* owner) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
}
inline void clearWindowOwner(HWND window) { SetWindowLongPtrW(window, GWLP_USERDATA, 0); }
// The owner and the window procedure together, for a window made from a class whose own
// procedure is not the owner's (a shared top-level class, a control class).
template <class Owner>
void adoptWindow(HWND window, Owner* owner, WNDPROC procedure) {
    setWindowOwner(window, owner);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}
// nullptr before setWindowOwner and after clearWindowOwner.
template <class Owner>
Owner* windowOwner(HWND window) {
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

} // namespace korvelin::win32
