#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"

namespace korvelin::win32 {

// The main window on screen: one child window per control of TForm1, named after it, kept in
// step with the model; user input goes to the model through its dispatcher. A small
// always-on-top tool window (no taskbar button) with a close button only, centred at its
// first showing; the close button is the close command of the window menu.
class Form1Window {
public:
    explicit Form1Window(TForm1& form);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    HWND window() const { return window_; }
    // The window made for a control of the form; nullptr for an unknown name.
    HWND child(const std::string& controlName) const;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void buildStatusFrames();
    void buildOptionsPane();
    void buildHiddenControls();
    void bindWindow();
    void applyFonts();
    void fitTabs();
    HWND keep(HWND child);

    TForm1& form_;
    HWND window_ = nullptr;
    HWND tabs_ = nullptr;
    std::vector<HWND> pages_;
    std::map<std::string, HWND> children_;
    bool placed_ = false;
    int focusRequests_ = 0;
    int minimizeRequests_ = 0;
    int appliedFontScale_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace korvelin::win32
