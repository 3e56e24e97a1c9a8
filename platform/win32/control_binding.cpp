/*
 * Binds the program's model controls to Win32 child windows and keeps the two in step.
 * createBoundWindow makes each window, hangs a heap-allocated Binding on it through a window
 * property and a subclass, and stores the control's name as a global atom; boundWindowProc gives
 * messages to the binding's onMessage and frees all of it at WM_NCDESTROY. A parent passes
 * WM_COMMAND, WM_NOTIFY, WM_HSCROLL and colour requests to the child's binding through
 * handleChildMessage. Each bind function pushes model state into the window through observe() and
 * sends user changes back inside dispatcher.run, comparing first so that the window's echo of a
 * model update is not fed back.
 */
#include "platform/win32/control_binding.h"

#include <commctrl.h>
#include <windowsx.h>

#include "platform/win32/pictures.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// Property names: one holds the Binding pointer, the other the atom of the control's name;
// boundWindowProc removes both at WM_NCDESTROY.
constexpr wchar_t kBindingProperty[] = L"KorvelinBinding";
constexpr wchar_t kNameProperty[] = L"KorvelinControl";
constexpr wchar_t kPanelClass[] = L"KorvelinPanel";
constexpr wchar_t kPictureClass[] = L"KorvelinPicture";
constexpr UINT_PTR kSubclassId = 1;
// The drop-down list of the APN box, below its edit field.
constexpr int kComboListHeight = 160;

// data is the Binding handed to SetWindowSubclass. At WM_NCDESTROY the properties go first, so
// bindingOf returns null from then on, and the binding is deleted only after default processing
// has run. For other messages, a value from onMessage ends handling; nullopt passes the message
// on.
LRESULT CALLBACK boundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* binding = reinterpret_cast<Binding*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &boundWindowProc, kSubclassId);
        RemovePropW(window, kBindingProperty);
        GlobalDeleteAtom(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropW(window, kNameProperty))));
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        delete binding;
        return result;
    }
    if (binding->onMessage)
        if (const std::optional<LRESULT> handled = binding->onMessage(message, wParam, lParam)) return *handled;
    return DefSubclassProc(window, message, wParam, lParam);
}

HBRUSH dialogBrush() { return GetSysColorBrush(COLOR_BTNFACE); }

// Child notifications are offered to handleChildMessage first. The background is the panel's own
// brush when its binding has one, else the button face; returning 1 tells Windows the area is
// erased.
LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (handleChildMessage(window, message, wParam, lParam, result)) return result;
    if (message == WM_ERASEBKGND) {
        const Binding* own = bindingOf(window);
        RECT area;
        GetClientRect(window, &area);
        FillRect(reinterpret_cast<HDC>(wParam), &area, own && own->background ? own->background : dialogBrush());
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A picture keeps its transparency over whatever its parent paints behind it: it asks the
// parent for its background as a static control does.
LRESULT CALLBACK pictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Erasing is skipped; WM_PAINT fills the area itself, and in a panel the brush comes from
    // handleChildMessage's colour handling, with the button face used when it is null.
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    RECT area;
    GetClientRect(window, &area);
    FillRect(dc, &area, brush ? brush : dialogBrush());
    if (const Binding* binding = bindingOf(window)) drawPicture(dc, binding->picture, 0, 0);
    EndPaint(window, &paint);
    return 0;
}

void registerClasses() {
    // The function-local static runs the lambda once per process, however many windows are made.
    // The picture class copies the panel's fields, changing only the procedure and the name.
    static const bool registered = [] {
        WNDCLASSEXW panel{};
        panel.cbSize = sizeof panel;
        panel.lpfnWndProc = &panelProc;
        panel.hInstance = GetModuleHandleW(nullptr);
        panel.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
        panel.lpszClassName = kPanelClass;
        RegisterClassExW(&panel);
        WNDCLASSEXW picture = panel;
        picture.lpfnWndProc = &pictureProc;
        picture.lpszClassName = kPictureClass;
        RegisterClassExW(&picture);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        return true;
    }();
    (void)registered;
}

// The Windows-1251 character a WM_CHAR types; 0 for one that goes to the edit unfiltered
// (Tab, Ctrl+Backspace).
char typedCharacter(WPARAM wParam) {
    const auto wide = static_cast<wchar_t>(wParam);
    if (wide == L'\t' || wide == 0x7F) return 0;
    // Below 0x80 the code is the same byte. Any other goes through ansiFromWide, and one that does
    // not become exactly one byte gives 0 and reaches the edit unfiltered.
    if (wide < 0x80) return static_cast<char>(wide);
    const std::string ansi = ansiFromWide(std::wstring_view(&wide, 1));
    return ansi.size() == 1 ? ansi[0] : 0;
}

// A typed character goes through the edit's key filter first: dropped, kept, or replaced.
void filterKeys(Edit& edit, HWND window, Binding& binding, const Dispatcher& dispatcher) {
    // The earlier onMessage, such as the mouse-move handler bindEdit sets, is kept and still gets
    // every message but WM_CHAR. edit and dispatcher are captured by reference and must outlive
    // the window.
    auto previous = binding.onMessage;
    binding.onMessage = [&edit, window, &dispatcher, previous](UINT message, WPARAM wParam,
                                                               LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_CHAR) return previous ? previous(message, wParam, lParam) : std::nullopt;
        const char typed = typedCharacter(wParam);
        if (typed == 0) return std::nullopt;
        DWORD start = 0;
        // The caret's position goes into selStart before onKeyPress runs, so the filter knows
        // where the character would land.
        SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        edit.selStart = static_cast<int>(start);
        char accepted = 0;
        dispatcher.run([&] { accepted = edit.onKeyPress(typed); });
        // A kept character returns nullopt and the edit types it, and 0 swallows it. Any other is
        // sent straight to DefSubclassProc, skipping this filter, and the original is swallowed:
        // if onKeyPress returned '.' for ',', the field would get '.'.
        if (accepted == typed) return std::nullopt;
        if (accepted == 0) return 0;
        const std::wstring replacement = wideFromAnsi(std::string(1, accepted));
        DefSubclassProc(window, WM_CHAR, replacement.empty() ? 0 : replacement[0], lParam);
        return 0;
    };
}

// The hint of an edit, shown by a tooltip while the edit says so.
void bindHint(Edit& edit, HWND window) {
    if (edit.hint.empty()) return;
    // The tooltip belongs to the top-level window. TTF_IDISHWND names the edit itself as the tool,
    // and TTF_SUBCLASS lets the tooltip see the edit's mouse messages; the observer turns it on
    // and off as hintShown() changes.
    HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(window, GA_ROOT),
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tooltip) return;
    std::wstring text = wideFromAnsi(edit.hint); // the tooltip keeps a copy
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(window);
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = text.data();
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    observe(edit, window, [&edit, tooltip] { SendMessageW(tooltip, TTM_ACTIVATE, edit.hintShown(), 0); });
}

} // namespace

// A lone CR, a lone LF or a CR LF pair each become one CR LF, as a multi-line edit needs to break
// lines: "a\nb\r\nc\rd" gives "a\r\nb\r\nc\r\nd".
std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

Binding* bindingOf(HWND window) { return static_cast<Binding*>(GetPropW(window, kBindingProperty)); }

// An atom of 0 means the window has no name property. The name is read into a 256-character
// buffer, and the length GlobalGetAtomNameW returns, 0 on failure, bounds the result.
std::string controlNameOf(HWND window) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(window, kNameProperty)));
    if (atom == 0) return {};
    wchar_t name[256];
    const UINT length = GlobalGetAtomNameW(atom, name, 256);
    return ansiFromWide(std::wstring_view(name, length));
}

// True means a child's binding took the message and result holds the reply; false leaves the
// message to the caller's default processing. WM_COMMAND and WM_HSCROLL may carry no child window,
// so lParam is checked, and WM_COMMAND passes on the notification code from the high word.
bool handleChildMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND: {
        const Binding* child = lParam ? bindingOf(reinterpret_cast<HWND>(lParam)) : nullptr;
        if (!child || !child->onCommand) return false;
        child->onCommand(HIWORD(wParam));
        result = 0;
        return true;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const Binding* child = bindingOf(header->hwndFrom);
        if (!child || !child->onNotify) return false;
        child->onNotify(*header);
        result = 0;
        return true;
    }
    case WM_HSCROLL: {
        const Binding* child = lParam ? bindingOf(reinterpret_cast<HWND>(lParam)) : nullptr;
        if (!child || !child->onScroll) return false;
        child->onScroll();
        result = 0;
        return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
        const Binding* child = bindingOf(reinterpret_cast<HWND>(lParam));
        const Binding* own = bindingOf(parent);
        // The child's own background wins, then the parent's; with neither, labels, buttons and
        // edits with a text colour get the button face.
        const Binding* painted = child && child->background ? child : own && own->background ? own : nullptr;
        // An edit keeps the system's own colours; labels, pictures and buttons take the dialog's.
        if (!painted && !(child && child->textColor != CLR_INVALID) && message == WM_CTLCOLOREDIT) return false;
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, child && child->textColor != CLR_INVALID ? child->textColor : GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, painted ? painted->backgroundColor : GetSysColor(COLOR_BTNFACE));
        result = reinterpret_cast<LRESULT>(painted ? painted->background : dialogBrush());
        return true;
    }
    default:
        return false;
    }
}

// The binding is allocated only after the window exists, so a failed creation returns null with
// nothing to free; from here the window owns it and boundWindowProc deletes it. The name is kept
// as a global atom because a property holds only a handle-sized value.
HWND createBoundWindow(Control& control, const wchar_t* className, DWORD style, DWORD exStyle, HWND parent) {
    registerClasses();
    const Bounds& b = control.bounds();
    HWND window = CreateWindowExW(exStyle, className, L"", WS_CHILD | style, b.left, b.top, b.width, b.height, parent,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return nullptr;
    auto* binding = new Binding(control);
    SetPropW(window, kBindingProperty, binding);
    const ATOM name = GlobalAddAtomW(wideFromAnsi(control.name()).c_str());
    SetPropW(window, kNameProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(name)));
    SetWindowSubclass(window, &boundWindowProc, kSubclassId, reinterpret_cast<DWORD_PTR>(binding));
    return window;
}

// update runs once straight away, so the window starts in the model's state; without a binding
// nothing is registered. The registered callback holds only a weak pointer to the binding's alive
// token, so a notification after the window is gone does nothing.
void observe(Control& control, HWND window, const std::function<void()>& update) {
    update();
    const Binding* binding = bindingOf(window);
    if (!binding) return;
    control.addObserver([alive = std::weak_ptr<char>(binding->alive), update] {
        if (!alive.expired()) update();
    });
}

void bindCommon(Control& control, HWND window) {
    // ShowWindow is called only when visibility differs, with SW_SHOWNA so that showing does not
    // activate the window; bounds without a positive width and height leave the window where it
    // is.
    observe(control, window, [&control, window] {
        EnableWindow(window, control.enabled());
        const bool shown = (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
        if (control.visible() != shown) ShowWindow(window, control.visible() ? SW_SHOWNA : SW_HIDE);
        const Bounds& b = control.bounds();
        if (b.width > 0 && b.height > 0) place(window, b.left, b.top, b.width, b.height);
    });
}

HWND createPanel(Control& control, HWND parent) {
    registerClasses();
    // WS_EX_CONTROLPARENT lets Tab move into the panel's children; the clip styles keep the panel
    // from painting over them.
    return createBoundWindow(control, kPanelClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, parent);
}

void registerTopLevelClass(const wchar_t* name, HBRUSH background, HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    windowClass.hbrBackground = background;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass); // fails harmlessly when the class is there already
}

void setWindowText(HWND window, const std::string& text) { SetWindowTextW(window, wideFromAnsi(text).c_str()); }

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One extra character leaves room for the terminator; the string is then cut to the count
    // GetWindowTextW actually copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return ansiFromWide(text);
}

int textWidthIn(HWND window, const std::wstring& text) {
    HDC dc = GetDC(window);
    // The window's own font is selected so the width matches what the control draws; the old
    // object is put back before the DC is released.
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return static_cast<int>(size.cx);
}

void place(HWND window, int left, int top, int width, int height) {
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND bindLabel(Clickable& label, HWND parent, const Dispatcher& dispatcher, Align align, bool wordWrap) {
    // SS_NOTIFY makes the static send the STN_CLICKED that onCommand handles.
    DWORD style = SS_NOPREFIX | SS_NOTIFY;
    style |= align == Align::Center ? SS_CENTER : align == Align::Right ? SS_RIGHT : SS_LEFT;
    if (!wordWrap) style |= SS_CENTERIMAGE; // one line, centred from top to bottom
    HWND window = createBoundWindow(label, L"STATIC", style, 0, parent);
    bindCommon(label, window);
    observe(label, window, [&label, window] {
        if (windowText(window) != label.text()) setWindowText(window, label.text());
    });
    // The check boxes' captions are labels of their own that click their box.
    bindingOf(window)->onCommand = [&label, &dispatcher](WORD code) {
        if (code == STN_CLICKED) dispatcher.run([&label] { label.click(); });
    };
    return window;
}

HWND bindButton(Clickable& button, HWND parent, const Dispatcher& dispatcher) {
    HWND window = createBoundWindow(button, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, parent);
    bindCommon(button, window);
    observe(button, window, [&button, window] { setWindowText(window, button.text()); });
    bindingOf(window)->onCommand = [&button, &dispatcher](WORD code) {
        if (code == BN_CLICKED) dispatcher.run([&button] { button.click(); });
    };
    return window;
}

HWND bindEdit(Edit& edit, HWND parent, const Dispatcher& dispatcher) {
    DWORD style = ES_AUTOHSCROLL | WS_TABSTOP;
    if (edit.masked) style |= ES_PASSWORD;
    if (edit.readOnly) style |= ES_READONLY;
    HWND window = createBoundWindow(edit, L"EDIT", style, WS_EX_CLIENTEDGE, parent);
    Binding& binding = *bindingOf(window);
    bindCommon(edit, window);
    observe(edit, window, [&edit, window] {
        // Setting the text the field has already would move the caret to its start.
        if (windowText(window) != edit.text()) setWindowText(window, edit.text());
    });
    // EN_CHANGE also fires when the observer sets the text; comparing with the model stops the
    // model's own value from being sent back to it.
    binding.onCommand = [&edit, window, &dispatcher](WORD code) {
        if (code != EN_CHANGE) return;
        const std::string text = windowText(window);
        if (text != edit.text()) dispatcher.run([&] { edit.setText(text); });
    };
    if (edit.onMouseMove) {
        binding.onMessage = [&edit, &dispatcher](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_MOUSEMOVE) dispatcher.run([&edit] { edit.onMouseMove(); });
            return std::nullopt;
        };
    }
    // filterKeys runs after the mouse-move handler is set, so it chains that handler rather than
    // replacing it.
    if (edit.onKeyPress) filterKeys(edit, window, binding, dispatcher);
    bindHint(edit, window);
    return window;
}

// Memos are shown, not typed into: the device information and the hidden state texts.
HWND bindMemo(Memo& memo, HWND parent) {
    HWND window = createBoundWindow(memo, L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL,
                                    WS_EX_CLIENTEDGE, parent);
    bindCommon(memo, window);
    observe(memo, window, [&memo, window] {
        // The window holds the converted text, so the comparison uses it; comparing with the raw
        // model text would reset the window on every notification.
        const std::string text = withCrLf(memo.text());
        if (windowText(window) != text) setWindowText(window, text);
    });
    return window;
}

HWND bindComboBox(ComboBox& combo, HWND parent, const Dispatcher& dispatcher) {
    HWND window = createBoundWindow(combo, L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, parent);
    // Items are added once, when the box is bound.
    for (const std::string& item : combo.items)
        SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wideFromAnsi(item).c_str()));
    bindCommon(combo, window);
    observe(combo, window, [&combo, window] {
        if (windowText(window) != combo.text()) setWindowText(window, combo.text());
    });
    bindingOf(window)->onCommand = [&combo, window, &dispatcher](WORD code) {
        std::string text;
        if (code == CBN_EDITCHANGE) {
            text = windowText(window);
        } else if (code == CBN_SELCHANGE) {
            // The edit field takes the chosen item only after this notification.
            const auto index = SendMessageW(window, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives a negative value when nothing is selected, and that case is
            // ignored.
            if (index < 0) return;
            std::wstring item(static_cast<std::size_t>(SendMessageW(window, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
            item.resize(static_cast<std::size_t>(SendMessageW(window, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item.data()))));
            text = ansiFromWide(item);
        } else {
            return;
        }
        if (text != combo.text()) dispatcher.run([&] { combo.setText(text); });
    };
    return window;
}

HWND bindCheckBox(CheckBox& box, HWND parent, const Dispatcher& dispatcher) {
    // Not an automatic box: the model says whether the click took.
    HWND window = createBoundWindow(box, L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0, parent);
    bindCommon(box, window);
    observe(box, window, [&box, window] { SendMessageW(window, BM_SETCHECK, box.checked() ? BST_CHECKED : BST_UNCHECKED, 0); });
    bindingOf(window)->onCommand = [&box, &dispatcher](WORD code) {
        // The box never toggles itself: the model flips its state, and the observer then sets the
        // check mark from checked(), so a toggle the model refuses leaves the mark as it was.
        if (code == BN_CLICKED) dispatcher.run([&box] { box.setChecked(!box.checked()); });
    };
    return window;
}

HWND bindTrackBar(TrackBar& bar, HWND parent, const Dispatcher& dispatcher) {
    HWND window = createBoundWindow(bar, TRACKBAR_CLASSW, TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | TBS_FIXEDLENGTH | WS_TABSTOP,
                                    0, parent);
    // The thumb at its length for 96 pixels per inch, as the fonts keep theirs: the system
    // lengthens it with the resolution, and on a larger one it left the design's height with
    // no room for the ticks.
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    const auto length = static_cast<int>(SendMessageW(window, TBM_GETTHUMBLENGTH, 0, 0));
    // Scaling by 96 over the screen's dots per inch: at 144 dpi a thumb of 30 pixels becomes
    // MulDiv(30, 96, 144) = 20.
    SendMessageW(window, TBM_SETTHUMBLENGTH, MulDiv(length, 96, dpi), 0);
    SendMessageW(window, TBM_SETRANGEMIN, FALSE, bar.min());
    SendMessageW(window, TBM_SETRANGEMAX, FALSE, bar.max());
    // A tick every tenth of the range: 0 to 100 gives a tick every 10.
    SendMessageW(window, TBM_SETTICFREQ, (bar.max() - bar.min()) / 10, 0);
    bindCommon(bar, window);
    observe(bar, window, [&bar, window] {
        if (SendMessageW(window, TBM_GETPOS, 0, 0) != bar.position()) SendMessageW(window, TBM_SETPOS, TRUE, bar.position());
    });
    bindingOf(window)->onScroll = [&bar, window, &dispatcher] {
        const int position = static_cast<int>(SendMessageW(window, TBM_GETPOS, 0, 0));
        if (position != bar.position()) dispatcher.run([&] { bar.setPosition(position); });
    };
    return window;
}

// Hours, minutes and seconds are typed or stepped with the arrows one field at a time, as the
// system's time picker does.
HWND bindTimePicker(TimePicker& picker, HWND parent, const Dispatcher& dispatcher) {
    HWND window = createBoundWindow(picker, DATETIMEPICK_CLASSW, DTS_TIMEFORMAT | WS_TABSTOP, 0, parent);
    SendMessageW(window, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH':'mm':'ss"));
    // A time is compared as seconds since midnight: 01:02:05 is 3725.
    const auto secondsOf = [](const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; };
    bindCommon(picker, window);
    observe(picker, window, [&picker, window, secondsOf] {
        SYSTEMTIME shown{};
        if (SendMessageW(window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)) == GDT_VALID &&
            secondsOf(shown) == picker.seconds())
            return; // setting the time it has would end the typing in its field
        SYSTEMTIME time{};
        // DTM_SETSYSTEMTIME takes a whole date, so a fixed one is given and only the time is
        // shown. 3725 seconds splits into hour 1, minute 2 and second 5.
        time.wYear = 2000;
        time.wMonth = 1;
        time.wDay = 1;
        time.wHour = static_cast<WORD>(picker.seconds() / 3600);
        time.wMinute = static_cast<WORD>(picker.seconds() / 60 % 60);
        time.wSecond = static_cast<WORD>(picker.seconds() % 60);
        SendMessageW(window, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    });
    bindingOf(window)->onNotify = [&picker, &dispatcher, secondsOf](const NMHDR& header) {
        if (header.code != DTN_DATETIMECHANGE) return;
        const auto& change = reinterpret_cast<const NMDATETIMECHANGE&>(header);
        // A change without a valid time is ignored.
        if (change.dwFlags != GDT_VALID) return;
        const int seconds = secondsOf(change.st);
        if (seconds != picker.seconds()) dispatcher.run([&] { picker.setSeconds(seconds); });
    };
    return window;
}

// The window's text is the picture's name, so that a tool that reads windows can tell them.
HWND bindPicture(Picture& picture, HWND parent) {
    HWND window = createBoundWindow(picture, kPictureClass, 0, 0, parent);
    bindCommon(picture, window);
    observe(picture, window, [&picture, window] {
        // The bitmap is stored before invalidating so the next WM_PAINT draws the new picture.
        bindingOf(window)->picture = pictureBitmap(picture.picture());
        setWindowText(window, picture.picture());
        InvalidateRect(window, nullptr, TRUE);
    });
    return window;
}

HWND bindFrame(Frame& frame, HWND parent) {
    HWND window = createBoundWindow(frame, L"STATIC", SS_ETCHEDFRAME, 0, parent);
    bindCommon(frame, window);
    return window;
}

void forwardMouse(Control& control, HWND window, const Dispatcher& dispatcher) {
    Binding& binding = *bindingOf(window);
    auto previous = binding.onMessage;
    binding.onMessage = [&control, window, &dispatcher, previous](UINT message, WPARAM wParam,
                                                                  LPARAM lParam) -> std::optional<LRESULT> {
        // GET_X_LPARAM keeps the sign, so while the mouse is captured a point left of or above the
        // window comes out negative.
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        MouseButton button = MouseButton::Left;
        switch (message) {
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: button = MouseButton::Right; break;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: button = MouseButton::Middle; break;
        default: break;
        }
        switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
            // Capture on any press keeps moves and the release coming when the pointer leaves the
            // window; double-clicks count as presses.
            SetCapture(window);
            dispatcher.run([&] {
                if (control.onMouseDown) control.onMouseDown(button, x, y);
            });
            return 0;
        case WM_MOUSEMOVE:
            dispatcher.run([&] {
                if (control.onMouseMove) control.onMouseMove(x, y);
            });
            return 0;
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
            // For a button-up, wParam holds the buttons still down, so capture is released only
            // when none remain.
            if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
            dispatcher.run([&] {
                if (control.onMouseUp) control.onMouseUp(button, x, y);
            });
            return 0;
        default:
            // Other messages go to the previous onMessage. The mouse messages above return 0, so
            // the window's own handling of them is skipped.
            return previous ? previous(message, wParam, lParam) : std::nullopt;
        }
    };
}

} // namespace korvelin::win32
