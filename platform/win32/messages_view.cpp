/*
 * Shows the MessagesWindow model as a resizable top-level window and sends user input back through
 * the dispatcher. The constructor binds the buttons, the status label, a report list, the reading
 * memo and the compose panel. It keeps each bound child in children_, so that child() finds it by
 * control name and layOut can place it. Model changes arrive through observers: showRows for the
 * list, layOut for the status and the compose panel, and bindWindow's update for title, visibility
 * and focus. List selections, typed text and the close command go out through dispatcher_.run.
 * While the view fills the list itself, showingRows_ keeps those selection changes from being sent
 * back.
 */
#include "platform/win32/messages_view.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "app/text.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/fonts.h"
#include "platform/win32/pictures.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_owner.h"

namespace korvelin::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvelinMessages";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// The height used for every child's font and for the per-row fonts in drawRow.
constexpr int kFontPixels = 11;

// The layout, in pixels of the client area: a row of buttons, the status, the list and the
// reading, and the form at the bottom while it is shown.
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kRowHeight = 23;
constexpr int kButtonWidth = 90;
constexpr int kStatusHeight = 28;
constexpr int kComposeHeight = 150;
constexpr int kNumberLabelWidth = 50;
constexpr int kNumberWidth = 160;
constexpr int kComposeTextHeight = 60;
constexpr int kSenderColumn = 120;
constexpr int kTimeColumn = 112; // "dd.MM.yy hh:mm" in bold
// Smallest client area; WM_GETMINMAXINFO turns it into a minimum outer window size.
constexpr SIZE kLeastClient{400, 330};

void setItemText(HWND list, int row, int column, const std::string& text) {
    std::wstring wide = wideFromAnsi(text);
    LVITEMW item{};
    item.iSubItem = column;
    // wide lives until the synchronous SendMessageW has read it.
    item.pszText = wide.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

} // namespace

MessagesView::MessagesView(MessagesWindow& window, const Dispatcher& dispatcher)
    : model_(window), dispatcher_(dispatcher) {
    registerTopLevelClass(kWindowClass, GetSysColorBrush(COLOR_BTNFACE), pictureIcon("KORVELIN"),
                          pictureIcon("KORVELIN16"));
    const Bounds& b = model_.window.bounds();
    RECT frame{0, 0, b.width, b.height};
    // The rectangle grows by the caption and borders of kStyle, so the model's width and height
    // become the client size; the position is left to Windows.
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    window_ = CreateWindowExW(kExStyle, kWindowClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    adoptWindow(window_, this, &MessagesView::windowProc);

    MessagesWindow& m = model_;
    for (Button* button : {&m.refreshButton, &m.deleteButton, &m.copyButton, &m.composeButton})
        keep(bindButton(*button, window_, dispatcher_));
    keep(bindLabel(m.status, window_, dispatcher_, Align::Left, true));
    buildList();
    // The one read: a white sheet, as the list beside it.
    HWND reading = keep(bindMemo(m.reading, window_));
    Binding& readingBinding = *bindingOf(reading);
    readingBinding.background = GetSysColorBrush(COLOR_WINDOW);
    readingBinding.backgroundColor = GetSysColor(COLOR_WINDOW);
    buildComposeForm();

    const HFONT font = designFont(L"Tahoma", kFontPixels);
    for (HWND child : children_) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // numberLabel_ is a plain STATIC outside children_, so it gets its font here and no Esc
    // handling.
    SendMessageW(numberLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (HWND child : children_) closeOnEscape(child);

    m.confirm = [this](const std::string& question) {
        const std::wstring text = wideFromAnsi(question);
        const std::wstring title = wideFromAnsi(model_.window.text());
        // MB_DEFBUTTON2 makes No the default, so pressing Enter answers no.
        return MessageBoxW(window_, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    };
    m.copyToClipboard = [this](const std::string& text) {
        const std::wstring wide = wideFromAnsi(withCrLf(text));
        if (!OpenClipboard(window_)) return;
        EmptyClipboard();
        // The terminating null is counted and copied too: for example 5 characters take 12 bytes.
        const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the clipboard owns the memory; only on failure is it
            // freed here.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        }
        CloseClipboard();
    };
    // The status takes room only while it says something; the form's room is the list's otherwise.
    for (Control* control : std::initializer_list<Control*>{&m.status, &m.composePanel})
        control->addObserver([alive = std::weak_ptr<char>(alive_), this] {
            if (!alive.expired()) layOut();
        });
    bindWindow();
    // The first layout, which places all children for the initial client size.
    layOut();
}

MessagesView::~MessagesView() {
    // The callbacks capture this, so they are cleared before the view goes away.
    model_.confirm = nullptr;
    model_.copyToClipboard = nullptr;
    clearWindowOwner(window_);
    DestroyWindow(window_);
}

HWND MessagesView::child(const std::string& controlName) const {
    for (HWND window : children_)
        if (controlNameOf(window) == controlName) return window;
    return nullptr;
}

HWND MessagesView::keep(HWND child) {
    children_.push_back(child);
    return child;
}

void MessagesView::buildList() {
    list_ = keep(createBoundWindow(model_.list, WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
                                   WS_EX_CLIENTEDGE, window_));
    bindCommon(model_.list, list_);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[] = {{"От кого", kSenderColumn}, {"Время", kTimeColumn}, {"Текст", 200}};
    for (int i = 0; i < 3; ++i) {
        std::wstring caption = wideFromAnsi(ansi(columns[i].first));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = columns[i].second;
        column.pszText = caption.data();
        SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    observe(model_.list, list_, [this] { showRows(); });
}

// The rows as the model has them, the text on one line; the selection as the model keeps it.
void MessagesView::showRows() {
    // Selection changes the list reports while this runs are the view's own, and handle does not
    // pass them to the model.
    showingRows_ = true;
    const std::vector<ListedSms>& rows = model_.list.rows();
    const int count = static_cast<int>(rows.size());
    // Items are rebuilt only when the count differs. Going from 5 rows to 5 overwrites them in
    // place, while going from 5 to 4 deletes all items and inserts 4 empty ones.
    if (SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0) != count) {
        SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
        for (int row = 0; row < count; ++row) {
            LVITEMW item{};
            item.iItem = row;
            SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    const std::vector<int>& chosen = model_.list.selection();
    for (int row = 0; row < count; ++row) {
        const ListedSms& message = rows[static_cast<std::size_t>(row)];
        std::string oneLine = message.text;
        std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        setItemText(list_, row, 0, message.sender);
        setItemText(list_, row, 1, MessagesWindow::shownTime(message.time));
        setItemText(list_, row, 2, oneLine);
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        // A row is selected exactly when the model's selection lists its index; every other row is
        // deselected.
        state.state = std::find(chosen.begin(), chosen.end(), row) != chosen.end() ? LVIS_SELECTED : 0;
        SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
    // The boldness of a row changes with nothing else of it.
    InvalidateRect(list_, nullptr, TRUE);
    showingRows_ = false;
}

void MessagesView::selectionMade() {
    std::vector<int> positions;
    // Starting from -1, LVM_GETNEXTITEM returns each selected row in turn and -1 after the last.
    // For example, rows 1 and 3 selected give {1, 3}.
    for (int row = -1; (row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;)
        positions.push_back(row);
    // positions is captured by reference, so it must still exist whenever the callback runs.
    dispatcher_.run([this, &positions] { model_.list.setSelection(positions); });
}

// Each row is drawn in its own font: bold while the message is unread.
LRESULT MessagesView::drawRow(NMLVCUSTOMDRAW& draw) const {
    // Asking for item notifications at the pre-paint stage is what makes the list send
    // CDDS_ITEMPREPAINT for each row.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const std::vector<ListedSms>& rows = model_.list.rows();
    const std::size_t row = draw.nmcd.dwItemSpec;
    // A row index the model no longer has is drawn in the regular font.
    const bool unread = row < rows.size() && rows[row].unread;
    SelectObject(draw.nmcd.hdc, designFont(L"Tahoma", kFontPixels, unread));
    // CDRF_NEWFONT makes the list draw the item with the font just selected into its device
    // context.
    return CDRF_NEWFONT;
}

void MessagesView::buildComposeForm() {
    MessagesWindow& m = model_;
    panel_ = keep(createPanel(m.composePanel, window_));
    bindCommon(m.composePanel, panel_);
    // The caption label belongs to the panel but has no model control.
    numberLabel_ = CreateWindowExW(0, L"STATIC", wideFromAnsi(ansi("Номер:")).c_str(),
                                   WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_CENTERIMAGE, 0, 0, kNumberLabelWidth, kRowHeight,
                                   panel_, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND number = keep(bindEdit(m.composeNumber, panel_, dispatcher_));
    SendMessageW(number, EM_LIMITTEXT, MessagesWindow::kMaxNumberChars, 0);

    // The text is typed here, unlike the window's other memos.
    HWND text = keep(createBoundWindow(m.composeText, L"EDIT",
                                       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                                       WS_EX_CLIENTEDGE, panel_));
    bindCommon(m.composeText, text);
    observe(m.composeText, text, [&m, text] {
        const std::string shown = withCrLf(m.composeText.text());
        // The text is set only when it differs, so a change the edit itself reported does not
        // rewrite it and raise another EN_CHANGE.
        if (windowText(text) != shown) setWindowText(text, shown);
    });
    bindingOf(text)->onCommand = [this, text](WORD code) {
        if (code != EN_CHANGE) return;
        // Its line breaks are CR LF; the core reads them as one, as it reads the other views' LF.
        const std::string typed = windowText(text);
        // Comparing with the model keeps the edit's echo of a model change from being dispatched
        // back.
        if (typed != model_.composeText.text()) dispatcher_.run([this, &typed] { model_.composeText.setText(typed); });
    };
    keep(bindLabel(m.composeCounter, panel_, dispatcher_));
    keep(bindButton(m.sendButton, panel_, dispatcher_));
    keep(bindLabel(m.sendResult, panel_, dispatcher_, Align::Left, true));
}

void MessagesView::layOut() {
    RECT client;
    GetClientRect(window_, &client);
    // Clamped at 0, so a very narrow client gives zero widths instead of negative ones.
    const int width = std::max<int>(client.right - 2 * kMargin, 0);
    int x = kMargin;
    for (const char* name : {"refreshButton", "deleteButton", "copyButton", "composeButton"}) {
        place(child(name), x, kMargin, kButtonWidth, kRowHeight);
        // Buttons start 96 pixels apart: x is 8, 104, 200 and 296.
        x += kButtonWidth + kGap;
    }
    int top = kMargin + kRowHeight + kGap;
    const bool saying = !model_.status.text().empty();
    // An empty status gets zero height, and the list moves up into its room.
    place(child("messagesStatus"), kMargin, top, width, saying ? kStatusHeight : 0);
    if (saying) top += kStatusHeight + kGap;

    int bottom = client.bottom - kMargin;
    if (model_.composePanel.visible()) {
        // With a client bottom of 400, the panel starts at 400 - 8 - 150 = 242, and the list area
        // ends 6 pixels above it.
        bottom -= kComposeHeight;
        place(panel_, kMargin, bottom, width, kComposeHeight);
        place(numberLabel_, 0, 0, kNumberLabelWidth, kRowHeight - 2);
        place(child("composeNumber"), kNumberLabelWidth + 4, 0, kNumberWidth, kRowHeight - 2);
        const int textTop = kRowHeight + 4;
        place(child("composeText"), 0, textTop, width, kComposeTextHeight);
        const int sendTop = textTop + kComposeTextHeight + kGap;
        place(child("composeCounter"), 0, sendTop, width - kButtonWidth - kGap, kRowHeight);
        place(child("sendButton"), width - kButtonWidth, sendTop, kButtonWidth, kRowHeight);
        // sendTop is 27 + 60 + 6 = 93, so the result gets 150 - 93 - 23 - 4 = 30 pixels of height.
        place(child("sendResult"), 0, sendTop + kRowHeight + 4, width, kComposeHeight - sendTop - kRowHeight - 4);
        bottom -= kGap;
    }
    // The list and the reading share what is left, three to two.
    const int room = std::max(bottom - top - kGap, 0);
    // Example: a room of 300 gives the list 180 pixels, and the reading 120 pixels starting 6
    // pixels below the list.
    const int listHeight = room * 3 / 5;
    place(list_, kMargin, top, width, listHeight);
    place(child("messageText"), kMargin, top + listHeight + kGap, width, room - listHeight);
    RECT listArea;
    GetClientRect(list_, &listArea);
    // The text column takes the list's client width beyond the two fixed columns, never less than
    // kSenderColumn. For example, 500 gives 500 - 120 - 112 = 268.
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, 2,
                 std::max<int>(listArea.right - kSenderColumn - kTimeColumn, kSenderColumn));
}

void MessagesView::bindWindow() {
    const auto update = [this] {
        const Form& model = model_.window;
        setWindowText(window_, model.text());
        if (model.visible() && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOW);
        if (!model.visible() && IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
        // The model counts focus requests, so each new request brings the window forward once,
        // while other updates do not.
        if (model.focusRequests() != focusRequests_) {
            focusRequests_ = model.focusRequests();
            // A minimized window is restored first, otherwise it would take the foreground while
            // still iconic.
            if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
            SetForegroundWindow(window_);
        }
    };
    update();
    model_.window.addObserver([alive = std::weak_ptr<char>(alive_), update] {
        if (!alive.expired()) update();
    });
}

// Esc closes the window, as it does a dialog, wherever the focus is in it.
void MessagesView::closeOnEscape(HWND child) {
    Binding* binding = bindingOf(child);
    if (!binding) return;
    // The earlier handler is kept and called for every other message, so wrapping does not replace
    // existing behaviour.
    auto previous = binding->onMessage;
    binding->onMessage = [this, previous](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            // Posting lets the key handler return before WM_CLOSE hides the window through the
            // model.
            PostMessageW(window_, WM_CLOSE, 0, 0);
            return 0;
        }
        return previous ? previous(message, wParam, lParam) : std::nullopt;
    };
}

LRESULT MessagesView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list's notifications are taken here, before handleChildMessage sees the message.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom == list_) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == NM_CUSTOMDRAW) return drawRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        if (header->code == LVN_ITEMCHANGED) {
            const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
            // Only a flip of the selected bit counts. For example, old state 0x3 and new state 0x1
            // differ in LVIS_SELECTED, while a change of focus alone does not.
            const bool selection = (change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED);
            if (selection && !showingRows_) selectionMade();
        }
        return 0;
    }
    LRESULT result = 0;
    if (handleChildMessage(window_, message, wParam, lParam, result)) return result;
    switch (message) {
    // The title bar's close hides the window; the model knows, so that opening it again shows it.
    case WM_CLOSE:
        // The window is not destroyed; the model's observer hides it through update.
        dispatcher_.run([this] { model_.window.setVisible(false); });
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) PostMessageW(window_, WM_CLOSE, 0, 0);
        return 0;
    case WM_SIZE:
        layOut();
        return 0;
    case WM_GETMINMAXINFO: {
        RECT least{0, 0, kLeastClient.cx, kLeastClient.cy};
        // Example: the 400 by 330 client grows by the frame of kStyle, and the result is the
        // smallest size a drag allows.
        AdjustWindowRectEx(&least, kStyle, FALSE, kExStyle);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        limits.ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK MessagesView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = windowOwner<MessagesView>(window);
    // The owner is null before adoptWindow and after clearWindowOwner, so those messages get only
    // default handling.
    return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

} // namespace korvelin::win32
