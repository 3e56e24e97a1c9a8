#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/messages_window.h"

namespace korvelin::win32 {

// The messages window on screen: the buttons, why a listing failed, the messages as a report
// list (several selectable, the unread in bold), the one selected read below it, and the
// "Написать" form under that. Deleting asks in a message box. The program makes it the first
// time the window is opened; closing it (or Esc) hides it.
class MessagesView {
public:
    MessagesView(MessagesWindow& window, const Dispatcher& dispatcher);
    ~MessagesView();
    MessagesView(const MessagesView&) = delete;
    MessagesView& operator=(const MessagesView&) = delete;

    HWND window() const { return window_; }
    // The window made for a control of the messages window (the form's panel and its fields
    // among them); nullptr for an unknown name.
    HWND child(const std::string& controlName) const;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void buildList();
    void buildComposeForm();
    void bindWindow();
    void showRows();
    void selectionMade();
    LRESULT drawRow(NMLVCUSTOMDRAW& draw) const;
    void layOut();
    void closeOnEscape(HWND child);
    HWND keep(HWND child);

    MessagesWindow& model_;
    const Dispatcher& dispatcher_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HWND panel_ = nullptr;
    HWND numberLabel_ = nullptr;
    std::vector<HWND> children_;
    bool showingRows_ = false; // the list is being filled: its selection changes are the view's own
    int focusRequests_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace korvelin::win32
