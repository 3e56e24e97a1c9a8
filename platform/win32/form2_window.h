#pragma once

#include <windows.h>

#include <memory>

#include "app/dispatch.h"
#include "traffic_window/form2.h"

namespace korvelin::win32 {

// The traffic window on screen: borderless, layered (its opacity is the model's), above
// other windows, without a taskbar button, and never activated by a click, so the window the
// user works in keeps the keyboard. Every control passes its mouse presses, moves and
// releases to the model, which drags the window.
class Form2Window {
public:
    Form2Window(TForm2& form, const Dispatcher& dispatcher);
    ~Form2Window();
    Form2Window(const Form2Window&) = delete;
    Form2Window& operator=(const Form2Window&) = delete;

    HWND window() const { return window_; }
    // Puts the program's traffic windows back above its other topmost windows: of two such
    // windows the one raised last is on top, and the main window is one.
    static void raiseAll();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void buildControls();
    void bindWindow();

    TForm2& form_;
    const Dispatcher& dispatcher_;
    HWND window_ = nullptr;
    HBRUSH panelBrush_ = nullptr;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace korvelin::win32
