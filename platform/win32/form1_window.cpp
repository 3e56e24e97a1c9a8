#include "platform/win32/form1_window.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/common/form1_design.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/fonts.h"
#include "platform/win32/form2_window.h"
#include "platform/win32/pictures.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_owner.h"

namespace korvelin::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvelinForm1";
// A single border, not resizable, with the system menu and its close button alone. Not a tool
// window: the taskbar must be able to hold it where there is no tray. Without clipping its
// children: the frames draw only their edges, over the window's own background.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;


std::wstring wideName(const char* family) { return wideFromAnsi(family); }

Bounds placeOf(const Control& control) { return optionsPanePlace(control.name()); }

} // namespace

Form1Window::Form1Window(TForm1& form) : form_(form) {
    registerTopLevelClass(kWindowClass, GetSysColorBrush(COLOR_BTNFACE), pictureIcon("KORVELIN"), pictureIcon("KORVELIN16"));
    window_ = CreateWindowExW(kExStyle, kWindowClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    adoptWindow(window_, this, &Form1Window::windowProc);
    buildStatusFrames();
    buildOptionsPane();
    buildHiddenControls();
    applyFonts();
    bindWindow();
}

Form1Window::~Form1Window() {
    clearWindowOwner(window_);
    DestroyWindow(window_);
}

HWND Form1Window::child(const std::string& controlName) const {
    const auto it = children_.find(controlName);
    return it == children_.end() ? nullptr : it->second;
}

HWND Form1Window::keep(HWND child) {
    if (const Binding* binding = bindingOf(child)) children_[binding->control.name()] = child;
    return child;
}

void Form1Window::buildStatusFrames() {
    TForm1& f = form_;
    const Dispatcher& d = f.dispatcher;
    keep(bindPicture(f.Image5, window_));
    keep(bindLabel(f.Label2, window_, d, Align::Center));
    keep(bindLabel(f.Label3, window_, d, Align::Right));
    keep(bindLabel(f.Label1, window_, d, Align::Center));
    keep(bindLabel(f.routeNote, window_, d, Align::Center));
    keep(bindPicture(f.Image2, window_));
    keep(bindPicture(f.Image1, window_));
    keep(bindButton(f.Button1, window_, d));
    keep(bindButton(f.Button3, window_, d));
    keep(bindButton(f.messagesButton, window_, d));
    // The frames last: among siblings the one made first is on top, and a frame only draws its
    // edge, so what it encloses stays visible and takes the clicks.
    keep(bindFrame(f.Bevel3, window_));
    keep(bindFrame(f.Bevel2, window_));
}

void Form1Window::buildOptionsPane() {
    TForm1& f = form_;
    const Dispatcher& d = f.dispatcher;
    // A stop itself, and the parent of the controls on its pages that Tab goes through next.
    tabs_ = keep(createBoundWindow(f.sPageControl1, WC_TABCONTROLW,
                                   WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | TCS_FIXEDWIDTH,
                                   WS_EX_CONTROLPARENT, window_));
    bindCommon(f.sPageControl1, tabs_);

    // Ten tabs are far wider than the pane: one row that scrolls with arrow buttons, as a
    // single-line tab control does; the pages are children of the tab control, in its display area.
    for (std::size_t i = 0; i < f.sPageControl1.pages.size(); ++i) {
        TabSheet* sheet = f.sPageControl1.pages[i];
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::wstring caption = wideFromAnsi(sheet->text());
        item.pszText = caption.data();
        SendMessageW(tabs_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        HWND page = keep(createPanel(*sheet, tabs_));
        pages_.push_back(page);
        observe(*sheet, page, [this, sheet, i] {
            std::wstring text = wideFromAnsi(sheet->text());
            TCITEMW changed{};
            changed.mask = TCIF_TEXT;
            changed.pszText = text.data();
            SendMessageW(tabs_, TCM_SETITEMW, i, reinterpret_cast<LPARAM>(&changed));
        });
    }
    const auto showActivePage = [this] {
        RECT area;
        GetClientRect(tabs_, &area);
        SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        const int active = form_.sPageControl1.activePage();
        if (SendMessageW(tabs_, TCM_GETCURSEL, 0, 0) != active) SendMessageW(tabs_, TCM_SETCURSEL, active, 0);
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            place(pages_[i], area.left, area.top, area.right - area.left, area.bottom - area.top);
            ShowWindow(pages_[i], static_cast<int>(i) == active ? SW_SHOWNA : SW_HIDE);
        }
    };
    observe(f.sPageControl1, tabs_, showActivePage);
    bindingOf(tabs_)->onNotify = [this, showActivePage](const NMHDR& header) {
        if (header.code != TCN_SELCHANGE) return;
        const int index = static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0));
        if (index != form_.sPageControl1.activePage())
            form_.dispatcher.run([this, index] { form_.sPageControl1.setActivePage(index); });
        showActivePage(); // the model may have kept its page
    };

    const auto put = [this](HWND child) {
        const Bounds b = placeOf(bindingOf(child)->control);
        place(child, b.left, b.top, b.width, b.height);
        keep(child);
    };
    const std::vector<HWND>& page = pages_;
    // "COM порт"
    put(bindLabel(f.Label10, page[0], d));
    put(bindEdit(f.Edit8, page[0], d));
    // "PIN код"
    put(bindButton(f.Button6, page[1], d));
    put(bindButton(f.Button7, page[1], d));
    put(bindEdit(f.Edit6, page[1], d));
    put(bindButton(f.Button4, page[1], d));
    put(bindEdit(f.Edit1, page[1], d));
    // "USSD, APN"
    put(bindButton(f.Button2, page[2], d));
    put(bindEdit(f.Edit2, page[2], d));
    put(bindButton(f.Button5, page[2], d));
    HWND apn = bindComboBox(f.AdvComboBox1, page[2], d);
    put(apn);
    // A combo box's height includes its drop-down list.
    const Bounds apnPlace = placeOf(f.AdvComboBox1);
    place(apn, apnPlace.left, apnPlace.top, apnPlace.width, apnPlace.height + 160);
    put(bindButton(f.ussdCancel, page[2], d));
    HWND notify = bindCheckBox(f.smsNotify, page[2], d);
    setWindowText(notify, f.smsNotify.text()); // its caption is its own, not a label beside it
    put(notify);
    // "Подключение"
    put(bindLabel(f.Label5, page[3], d));
    put(bindEdit(f.Edit3, page[3], d));
    put(bindLabel(f.Label6, page[3], d));
    put(bindEdit(f.Edit4, page[3], d));
    put(bindCheckBox(f.CheckBox1, page[3], d));
    put(bindLabel(f.Label8, page[3], d));
    put(bindCheckBox(f.CheckBox2, page[3], d));
    put(bindLabel(f.Label11, page[3], d));
    // "Стоимость"
    put(bindLabel(f.Label7, page[4], d));
    put(bindEdit(f.Edit5, page[4], d));
    put(bindLabel(f.Label9, page[4], d));
    put(bindEdit(f.Edit7, page[4], d));
    // "Расписание"
    put(bindLabel(f.Label12, page[5], d));
    put(bindTimePicker(f.sTimeStart, page[5], d));
    put(bindLabel(f.Label13, page[5], d));
    put(bindTimePicker(f.sTimeStop, page[5], d));
    put(bindCheckBox(f.CheckBox3, page[5], d));
    put(bindLabel(f.Label14, page[5], d));
    // "Разное"
    put(bindLabel(f.lbl1, page[6], d, Align::Center));
    put(bindTrackBar(f.sTrackBar1, page[6], d));
    put(bindLabel(f.lbl5, page[6], d, Align::Center));
    // "Девайс": a white sheet, as an edit that can be typed into would be
    HWND device = bindMemo(f.mmo1, page[7]);
    Binding& deviceBinding = *bindingOf(device);
    deviceBinding.background = GetSysColorBrush(COLOR_WINDOW);
    deviceBinding.backgroundColor = GetSysColor(COLOR_WINDOW);
    put(device);
    // "О Программе"
    put(bindLabel(f.lbl2, page[8], d, Align::Center));
    put(bindLabel(f.lbl3, page[8], d, Align::Center, true));
    put(bindLabel(f.lbl4, page[8], d, Align::Center));

    // The traffic history's controls: the second line of the traffic window on "Стоимость",
    // and the data plan with "Статистика" on "Тариф".
    put(bindCheckBox(f.dayLineCheck, page[4], d));
    put(bindLabel(f.dayLineLabel, page[4], d));
    put(bindLabel(f.planAllowanceLabel, page[9], d));
    put(bindEdit(f.planAllowanceEdit, page[9], d));
    put(bindLabel(f.planRenewalLabel, page[9], d));
    put(bindEdit(f.planRenewalEdit, page[9], d));
    put(bindCheckBox(f.planHangUpCheck, page[9], d));
    put(bindLabel(f.planHangUpLabel, page[9], d));
    put(bindButton(f.statisticsButton, page[9], d));
}

// The controls that only hold state shared by several parts of the program; never shown.
void Form1Window::buildHiddenControls() {
    TForm1& f = form_;
    for (Memo* memo : {&f.Memo1, &f.Memo2, &f.Memo3}) keep(bindMemo(*memo, window_));
    for (Label* label : {&f.Label4, &f.lbl6}) keep(bindLabel(*label, window_, f.dispatcher));
    for (Picture* picture : {&f.Image3, &f.Image4, &f.Image6, &f.Image7, &f.Image8, &f.Image9, &f.Image10, &f.Image11})
        keep(bindPicture(*picture, window_));
}

// Every control's font at the screen font check's scale, Tahoma unless the design says otherwise.
void Form1Window::applyFonts() {
    const int scale = form_.fontScale;
    if (scale == appliedFontScale_) return;
    appliedFontScale_ = scale;
    const HFONT common = designFont(L"Tahoma", kForm1FontPixels * scale);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(common), FALSE);
    for (const auto& [name, child] : children_) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(common), TRUE);
    for (const FontChoice& choice : kForm1Fonts) {
        HWND target = child(std::string(choice.control));
        if (!target) continue;
        const HFONT font = designFont(wideName(choice.family).c_str(), choice.pixels * scale, choice.bold);
        SendMessageW(target, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    fitTabs();
}

// Tabs of one width, as many as the row shows whole beside its arrows: the control then
// scrolls by whole tabs and never shows one cut ("Расписание" among them).
void Form1Window::fitTabs() {
    constexpr int kPadding = 6 + 1; // the control's padding on each side of a caption, and the edge
    HDC dc = GetDC(tabs_);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(tabs_, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const TabSheet* sheet : form_.sPageControl1.pages) {
        const std::wstring caption = wideFromAnsi(sheet->text());
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, previous);
    ReleaseDC(tabs_, dc);
    const int least = widest + 2 * kPadding;
    RECT first{};
    SendMessageW(tabs_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    const int height = first.bottom - first.top;
    SendMessageW(tabs_, TCM_SETITEMSIZE, 0, MAKELPARAM(least, height));
    // The arrows come when the tabs do not fit; the row's room ends where they begin.
    RECT room{};
    GetClientRect(tabs_, &room);
    // (The window is not shown yet: the arrows' own style says whether the control shows them.)
    HWND arrows = FindWindowExW(tabs_, nullptr, UPDOWN_CLASSW, nullptr);
    if (arrows && (GetWindowLongW(arrows, GWL_STYLE) & WS_VISIBLE)) {
        RECT r;
        GetWindowRect(arrows, &r);
        MapWindowPoints(nullptr, tabs_, reinterpret_cast<POINT*>(&r), 2);
        room.right = r.left;
    }
    SendMessageW(tabs_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // The row starts 2 pixels in, room the selected tab spreads into; on a screen of 120 pixels
    // per inch the control says 0 until it has laid the row out again.
    constexpr LONG kRowIndent = 2;
    const int width = room.right - std::max(first.left, kRowIndent);
    const int perView = std::max(1, width / least);
    // Rounded up: the last tab shown may end a pixel under the arrows, but no edge of the next
    // one shows beside them.
    SendMessageW(tabs_, TCM_SETITEMSIZE, 0, MAKELPARAM((width + perView - 1) / perView, height));
}

void Form1Window::bindWindow() {
    const auto update = [this] {
        const Form& model = form_.Form1;
        setWindowText(window_, model.text());
        // The client area as the model gives it; the window grows and shrinks downward.
        RECT outer{0, 0, model.bounds().width, model.clientHeight()};
        AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (model.visible() && !IsWindowVisible(window_)) {
            applyFonts();
            if (!placed_) {
                // Centred on the desktop's work area at the first showing.
                RECT desk;
                SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0);
                RECT now;
                GetWindowRect(window_, &now);
                const int width = now.right - now.left;
                const int height = now.bottom - now.top;
                SetWindowPos(window_, nullptr, (desk.left + desk.right - width) / 2, (desk.top + desk.bottom - height) / 2, 0,
                             0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                placed_ = true;
            }
            ShowWindow(window_, SW_SHOWNORMAL);
            SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        if (!model.visible() && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
        if (model.focusRequests() != focusRequests_) {
            focusRequests_ = model.focusRequests();
            if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
            SetForegroundWindow(window_);
        }
        if (model.minimizeRequests() != minimizeRequests_) {
            minimizeRequests_ = model.minimizeRequests();
            if (IsWindowVisible(window_)) ShowWindow(window_, SW_MINIMIZE);
        }
    };
    update();
    form_.Form1.addObserver([alive = std::weak_ptr<char>(alive_), update] {
        if (!alive.expired()) update();
    });
}

LRESULT CALLBACK Form1Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = windowOwner<Form1Window>(window);
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Form1Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (handleChildMessage(window_, message, wParam, lParam, result)) return result;
    switch (message) {
    // The close button, Alt+F4 and the window menu's close item: the window menu's close
    // command, which hides. The program's own end destroys the window without asking.
    case WM_CLOSE:
        form_.dispatcher.run([this] { form_.SystemCommandClose(); });
        return 0;
    // Raised (activated, or put on top by the program): the traffic window goes back over it.
    case WM_WINDOWPOSCHANGED:
        if (!(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOZORDER)) Form2Window::raiseAll();
        break;
    // Minimising hides the window to the tray; without a tray host it stays minimised on
    // the taskbar.
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE && form_.trayHostPresent()) {
            form_.dispatcher.run([this] { form_.WindowMinimized(); });
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace korvelin::win32
