// korvelin-probe: reads and drives korvelin.exe's windows from another process, as a user
// would through them, for the end-to-end run under Wine. Console program; texts in UTF-8.
//
//   korvelin-probe dump                      the windows (shown, client size, place, caption), then every
//                                            control: name, shown, enabled, text
//   korvelin-probe wait NAME TEXT SECONDS    until the control NAME shows a text holding TEXT
//   korvelin-probe click NAME                clicks the button NAME
//   korvelin-probe type NAME TEXT            types TEXT (ASCII) into the field NAME, key by key
//   korvelin-probe place NAME                the control's place on the screen: left top width height
//   korvelin-probe page INDEX                brings the options pane's page INDEX (0-based) up
//   korvelin-probe close [Messages]          asks the main (or the messages) window to close, as its
//                                            close button does
//   korvelin-probe hotkey ID                 the system-wide hotkey ID (1 to 12) as Windows reports it
//
// Exit code 0 on success, 1 when a control is missing or a wait ran out.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/control_binding.h"

namespace {

using korvelin::win32::controlNameOf;

// The program's top-level windows, by class, with the label the dump gives each.
constexpr std::pair<const wchar_t*, const char*> kWindows[] = {
    {L"KorvelinForm1", "Form1"}, {L"KorvelinForm2", "Form2"}, {L"KorvelinMessages", "Messages"}};

struct Child {
    std::string window;
    std::string name;
    HWND handle;
};

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Asked of the window itself: for a window of another process GetWindowText gives only a
// caption kept by the system, which an edit does not have.
std::string textOf(HWND window) {
    const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
    std::string out;
    for (char c : utf8(text)) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::vector<Child> children() {
    std::vector<Child> found;
    for (const auto& [windowClass, label] : kWindows) {
        HWND top = FindWindowW(windowClass, nullptr);
        if (!top) continue;
        std::pair<std::vector<Child>*, const char*> context{&found, label};
        EnumChildWindows(
            top,
            [](HWND child, LPARAM data) -> BOOL {
                auto& [list, window] = *reinterpret_cast<std::pair<std::vector<Child>*, const char*>*>(data);
                const std::string name = controlNameOf(child);
                if (!name.empty()) list->push_back({window, name, child});
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&context));
    }
    return found;
}

// The control of that name, the main window's first: the names differ between the windows
// but for the traffic window's own.
HWND controlNamed(const std::string& name) {
    for (const Child& child : children())
        if (child.name == name) return child.handle;
    return nullptr;
}

int dump() {
    for (const auto& [windowClass, label] : kWindows) {
        HWND top = FindWindowW(windowClass, nullptr);
        if (!top) continue;
        RECT client;
        GetClientRect(top, &client);
        RECT outer;
        GetWindowRect(top, &outer);
        std::printf("%s\t%s\t%ldx%ld\t@%ld,%ld\t%s\n", label, IsWindowVisible(top) ? "shown" : "hidden", client.right,
                    client.bottom, outer.left, outer.top, textOf(top).c_str());
    }
    for (const Child& child : children()) {
        const LONG style = GetWindowLongW(child.handle, GWL_STYLE);
        std::printf("%s.%s\t%s\t%s\t%s\n", child.window.c_str(), child.name.c_str(), style & WS_VISIBLE ? "shown" : "hidden",
                    IsWindowEnabled(child.handle) ? "enabled" : "disabled", textOf(child.handle).c_str());
    }
    return 0;
}

int wait(const std::string& name, const std::string& text, int seconds) {
    for (int tenth = 0; tenth <= seconds * 10; ++tenth) {
        if (HWND child = controlNamed(name); child && textOf(child).find(text) != std::string::npos) {
            std::printf("%s: %s\n", name.c_str(), textOf(child).c_str());
            return 0;
        }
        Sleep(100);
    }
    HWND child = controlNamed(name);
    std::fprintf(stderr, "%s shows \"%s\", not \"%s\", after %d s\n", name.c_str(), child ? textOf(child).c_str() : "(no window)",
                 text.c_str(), seconds);
    return 1;
}

// As the button's own click would: its parent is told, with the button's handle.
int click(const std::string& name) {
    HWND button = controlNamed(name);
    if (!button || !IsWindowEnabled(button)) {
        std::fprintf(stderr, "%s is %s\n", name.c_str(), button ? "disabled" : "missing");
        return 1;
    }
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return 0;
}

int type(const std::string& name, const std::string& text) {
    HWND field = controlNamed(name);
    if (!field) return 1;
    for (char c : text) SendMessageW(field, WM_CHAR, static_cast<unsigned char>(c), 1);
    return 0;
}

// The tab control steps one page per arrow key and tells its parent, as a user's keys do.
int page(int index) {
    HWND tabs = controlNamed("sPageControl1");
    if (!tabs) return 1;
    for (int step = 0; step < 20; ++step) {
        const auto current = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
        if (current == index) return 0;
        const WPARAM key = current < index ? VK_RIGHT : VK_LEFT;
        SendMessageW(tabs, WM_KEYDOWN, key, 0);
        SendMessageW(tabs, WM_KEYUP, key, 0xC0000000);
    }
    return 1;
}

int close(const std::string& which) {
    HWND top = FindWindowW(which == "Messages" ? L"KorvelinMessages" : L"KorvelinForm1", nullptr);
    return top && PostMessageW(top, WM_CLOSE, 0, 0) ? 0 : 1;
}

int place(const std::string& name) {
    HWND child = controlNamed(name);
    RECT r;
    if (!child || !GetWindowRect(child, &r)) return 1;
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
}

// What Windows posts to the window that registered a hotkey when its keys are pressed: to each
// of the program's hidden windows, of which only the desktop's has hotkeys.
int hotkey(int id) {
    int posted = 0;
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"KorvelinHiddenWindow", nullptr); window;
         window = FindWindowExW(HWND_MESSAGE, window, L"KorvelinHiddenWindow", nullptr))
        posted += PostMessageW(window, WM_HOTKEY, id, 0) != 0;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"KorvelinHiddenWindow", nullptr); window;
         window = FindWindowExW(nullptr, window, L"KorvelinHiddenWindow", nullptr))
        posted += PostMessageW(window, WM_HOTKEY, id, 0) != 0;
    return posted > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "dump") return dump();
    if (command == "wait" && argc == 5) return wait(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "click" && argc == 3) return click(argv[2]);
    if (command == "page" && argc == 3) return page(std::atoi(argv[2]));
    if (command == "type" && argc == 4) return type(argv[2], argv[3]);
    if (command == "close" && argc <= 3) return close(argc == 3 ? argv[2] : "");
    if (command == "place" && argc == 3) return place(argv[2]);
    if (command == "hotkey" && argc == 3) return hotkey(std::atoi(argv[2]));
    std::fputs("usage: korvelin-probe dump | wait NAME TEXT SECONDS | click NAME | type NAME TEXT | place NAME | page INDEX | close [Messages] | hotkey ID\n", stderr);
    return 2;
}
