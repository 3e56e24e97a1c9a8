/*
 * Builds and runs the traffic statistics window. It holds labels for the period and for today, a
 * progress bar for the period's share, a hand-painted daily bar chart with one tooltip per day, a
 * list of months and an export button. refresh takes a Statistics snapshot from the form through
 * its dispatcher, fills the controls and keeps the snapshot in shown_. The chart painting and the
 * day tooltips both work from shown_ with the same slot arithmetic, so bars and tips line up. A
 * 2-second timer refreshes while the window is visible; closing only hides it, and the destructor
 * detaches both window procedures before destroying the windows.
 */
#include "platform/win32/statistics_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/text.h"
#include "platform/win32/app_data_files.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/fonts.h"
#include "platform/win32/pictures.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_owner.h"

namespace korvelin::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvelinStatistics";
constexpr wchar_t kChartClass[] = L"KorvelinStatisticsChart";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 2000;
// The export button's control id, which handle matches in WM_COMMAND.
constexpr int kExportId = 100;
constexpr COLORREF kReceivedColour = RGB(0x2e, 0x7d, 0x32);
constexpr COLORREF kSentColour = RGB(0xef, 0x6c, 0x00);

// Client area 480 x 540, laid out top to bottom.
constexpr int kClientWidth = 480;
constexpr int kClientHeight = 540;
// Read as kPlaces[static_cast<int>(part)], so each rectangle sits at its Part's number. The
// chart's place gives a 464 x 180 control.
constexpr RECT kPlaces[] = {
    {8, 8, 472, 24},    // Period
    {8, 28, 472, 44},   // PeriodBar
    {8, 50, 472, 66},   // Today
    {8, 72, 472, 252},  // Chart
    {8, 260, 472, 500}, // Months
    {382, 508, 472, 532}, // Export
};

// ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour, which it
// leaves set on the DC. An empty or negative size draws nothing, so a day with no bytes gets no
// bar.
void fillRect(HDC dc, int left, int top, int width, int height, COLORREF colour) {
    if (width <= 0 || height <= 0) return;
    const RECT r{left, top, left + width, top + height};
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void drawText(HDC dc, const std::string& ansiText, RECT r, UINT format) {
    const std::wstring text = wideFromAnsi(ansiText);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
}

// The native save dialog, starting at "traffic-history.csv"; "" when the user leaves it.
std::wstring askExportPath(HWND owner) {
    // The file name is the dialog's buffer both ways: it starts with the suggested name and holds
    // the chosen path on return.
    wchar_t file[MAX_PATH] = L"traffic-history.csv";
    const std::wstring title = wideFromAnsi(ansi("Экспорт истории трафика"));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"CSV (*.csv)\0*.csv\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    return GetSaveFileNameW(&dialog) ? std::wstring(file) : std::wstring();
}

} // namespace

StatisticsWindow::StatisticsWindow(TForm1& form) : form_(form) {
    // The dialog is only the default; exportHistory calls whatever chooseExportPath holds at the
    // time.
    chooseExportPath = [this] { return askExportPath(window_); };
    registerTopLevelClass(kWindowClass, GetSysColorBrush(COLOR_BTNFACE), pictureIcon("KORVELIN"),
                          pictureIcon("KORVELIN16"));
    registerTopLevelClass(kChartClass, GetSysColorBrush(COLOR_WINDOW));
    constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    // The frame is grown from the client size, so the client area, not the outer frame, gets the
    // design size with this style.
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    window_ = CreateWindowExW(0, kWindowClass, wideFromAnsi(ansi("Статистика")).c_str(), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Until adoptWindow links the window to this object, windowProc finds no owner and passes
    // messages, such as those sent during creation, to DefWindowProcW.
    adoptWindow(window_, this, &StatisticsWindow::windowProc);

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](Part which, const wchar_t* className, DWORD style, const std::wstring& text = {},
                          int id = 0) {
        const RECT& r = kPlaces[static_cast<int>(which)];
        HWND child = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        parts_[static_cast<int>(which)] = child;
        return child;
    };
    make(Part::Period, L"STATIC", SS_LEFT | SS_NOPREFIX);
    SendMessageW(make(Part::PeriodBar, PROGRESS_CLASSW, 0), PBM_SETRANGE32, 0, 100);
    make(Part::Today, L"STATIC", SS_LEFT | SS_NOPREFIX);
    HWND chart = make(Part::Chart, kChartClass, 0);
    adoptWindow(chart, this, &StatisticsWindow::chartProc);
    HWND months = make(Part::Months, WC_LISTVIEWW, LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL, {}, 0);
    SetWindowLongPtrW(months, GWL_EXSTYLE, GetWindowLongPtrW(months, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    SendMessageW(months, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[] = {
        {"Месяц", 92}, {"Принято, МБайт", 120}, {"Отправлено, МБайт", 120}, {"Расход, руб.", 100}};
    // A header keeps 6 pixels on each side of its text, or cuts it with an ellipsis: a column too
    // narrow for its caption ("Отправлено, МБайт") is widened to it.
    constexpr int kHeaderMargins = 2 * 6;
    SendMessageW(months, WM_SETFONT, reinterpret_cast<WPARAM>(designFont(L"Tahoma", 11)), FALSE);
    for (int i = 0; i < 4; ++i) {
        std::wstring caption = wideFromAnsi(ansi(columns[i].first));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = i == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        // Each column's width is the larger of its design width and its caption's width plus the
        // header margins. A caption measured at 118 pixels gets 130 instead of 120.
        column.cx = std::max(columns[i].second, textWidthIn(months, caption) + kHeaderMargins);
        column.pszText = caption.data();
        SendMessageW(months, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }

    make(Part::Export, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, wideFromAnsi(ansi("Экспорт…")), kExportId);

    // Each day's figures as the tooltip of its slot of the chart.
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                            0, window_, nullptr, instance, nullptr);
    // Setting a maximum width turns on wrapping, so a day's hint can run over several lines up to
    // 400 pixels wide.
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 400);

    const HFONT font = designFont(L"Tahoma", 11);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (HWND child : parts_) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The timer runs for the window's whole life; handle acts on it only while the window is
    // visible.
    SetTimer(window_, kRefreshTimer, kRefreshMs, nullptr);
}

StatisticsWindow::~StatisticsWindow() {
    KillTimer(window_, kRefreshTimer);
    // Both owners are cleared before the windows go, so any message sent while they are being
    // destroyed goes to DefWindowProcW instead of this object.
    clearWindowOwner(parts_[static_cast<int>(Part::Chart)]);
    clearWindowOwner(window_);
    DestroyWindow(tips_);
    DestroyWindow(window_);
}

HWND StatisticsWindow::part(Part which) const { return parts_[static_cast<int>(which)]; }

void StatisticsWindow::open() {
    // The window is refreshed before it is shown, so a window hidden for a while does not appear
    // with old figures. A minimised window is restored rather than just shown.
    refresh();
    ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window_);
}

void StatisticsWindow::refresh() {
    Statistics s;
    bool plan = false;
    // The lambda fills s and plan before they are read below.
    form_.dispatcher.run([this, &s, &plan] {
        s = form_.statistics();
        plan = form_.dataPlan().allowanceMb > 0;
    });
    setWindowText(part(Part::Period), s.periodText);
    HWND bar = part(Part::PeriodBar);
    // The bar shows when there is a share to show, or a data plan with an allowance, and SW_SHOWNA
    // shows it without activating it. A share over 100, such as 130, is drawn full.
    ShowWindow(bar, s.percent > 0 || plan ? SW_SHOWNA : SW_HIDE);
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(static_cast<int>(s.percent), 0, 100)), 0);
    setWindowText(part(Part::Today), s.todayText);

    HWND months = part(Part::Months);
    // Redraw is off while the list is rebuilt, and the list is invalidated afterwards, since
    // turning redraw back on does not repaint it by itself.
    SendMessageW(months, WM_SETREDRAW, FALSE, 0);
    SendMessageW(months, LVM_DELETEALLITEMS, 0, 0);
    for (int row = 0; row < static_cast<int>(s.months.size()); ++row) {
        // Rows run newest first: row 0 is the last month of the snapshot.
        const StatisticsMonth& m = s.months[s.months.size() - 1 - static_cast<std::size_t>(row)];
        const std::string cells[] = {m.label, m.received, m.sent, m.money};
        for (int column = 0; column < 4; ++column) {
            std::wstring text = wideFromAnsi(cells[column]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.iSubItem = column;
            item.pszText = text.data();
            SendMessageW(months, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    SendMessageW(months, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(months, nullptr, TRUE);

    // shown_ is set before placeDayTips and the chart's repaint, because both read it.
    shown_ = std::move(s);
    placeDayTips();
    InvalidateRect(part(Part::Chart), nullptr, TRUE);
}

RECT StatisticsWindow::plotArea() const {
    RECT r;
    GetClientRect(part(Part::Chart), &r);
    // The area keeps 4 pixels on each side, 18 above for the legend and 18 below for the day
    // labels. The 464 x 180 chart gives the area 4, 18 to 460, 162, which is 144 pixels high.
    return {r.left + 4, r.top + 18, r.right - 4, r.bottom - 18};
}

// Days fill the plot in equal slots; a tool per slot, its text the day's figures.
void StatisticsWindow::placeDayTips() {
    HWND chart = part(Part::Chart);
    const RECT area = plotArea();
    const int count = static_cast<int>(shown_.days.size());
    const int tools = static_cast<int>(SendMessageW(tips_, TTM_GETTOOLCOUNT, 0, 0));
    // Tools are keyed by day index. Existing ones are updated, missing ones added, and those past
    // the day count deleted, so a shorter period drops its extra tips. With no days every tool is
    // deleted before any division by the count.
    for (int i = 0; i < std::max(count, tools); ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_SUBCLASS lets the tooltip watch the chart's mouse messages itself, so chartProc does
        // not need to relay them.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = chart;
        tool.uId = static_cast<UINT_PTR>(i);
        if (i >= count) {
            SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            continue;
        }
        std::wstring text = wideFromAnsi(shown_.days[static_cast<std::size_t>(i)].hint);
        tool.lpszText = text.data();
        const int width = area.right - area.left;
        // The slot bounds use the same integer formula as paintChart. With 456 pixels and 30 days,
        // day 0 spans 4 to 19 and day 1 spans 19 to 34. Each tool reaches from the top of the
        // chart to below the day labels.
        tool.rect = {area.left + width * i / count, 0, area.left + width * (i + 1) / count, area.bottom + 18};
        SendMessageW(tips_, i < tools ? TTM_SETTOOLINFOW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void StatisticsWindow::paintChart(HDC dc) const {
    RECT client;
    GetClientRect(part(Part::Chart), &client);
    fillRect(dc, 0, 0, client.right, client.bottom, RGB(255, 255, 255));
    const RECT area = plotArea();
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    fillRect(dc, area.left, area.bottom, areaWidth, 1, RGB(0x80, 0x80, 0x80));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, designFont(L"Tahoma", 11));
    const auto& days = shown_.days;
    const int count = static_cast<int>(days.size());
    // The day scale is taken as at least 1, so the height division never divides by zero. A height
    // is the bytes over the scale times the area height: 50 MB on a 100 MB scale in a 144-pixel
    // area gives 72 pixels.
    const double scale = static_cast<double>(std::max<std::uint64_t>(shown_.dayScale, 1));
    const auto height = [&](std::uint64_t bytes) {
        return static_cast<int>(static_cast<double>(bytes) / scale * areaHeight);
    };
    for (int i = 0; i < count; ++i) {
        const StatisticsDay& d = days[static_cast<std::size_t>(i)];
        const int left = area.left + areaWidth * i / count;
        const int slot = area.left + areaWidth * (i + 1) / count - left;
        // Each slot holds the received bar and then the sent bar, each just under half the slot
        // and at least 1 pixel wide. A 15-pixel slot gives two 6-pixel bars, starting 1 pixel in
        // from its left edge.
        const int barWidth = std::max(1, slot / 2 - 1);
        fillRect(dc, left + 1, area.bottom - height(d.totals.received), barWidth, height(d.totals.received),
                 kReceivedColour);
        fillRect(dc, left + 1 + barWidth, area.bottom - height(d.totals.sent), barWidth, height(d.totals.sent),
                 kSentColour);
        // Labels go under every fifth day and under the last day, each widened 4 pixels beyond its
        // slot on both sides.
        if (i % 5 == 0 || i + 1 == count)
            drawText(dc, d.label, {left - 4, area.bottom + 2, left + slot + 4, area.bottom + 16}, DT_CENTER);
    }
    // The legend: a swatch, then its name.
    int x = area.left;
    for (const auto& [name, colour] : {std::pair{"принято", kReceivedColour}, std::pair{"отправлено", kSentColour}}) {
        fillRect(dc, x, 3, 8, 8, colour);
        const std::wstring text = wideFromAnsi(ansi(name));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SetBkMode(dc, TRANSPARENT);
        drawText(dc, ansi(name), {x + 12, 0, x + 12 + size.cx, 14}, DT_LEFT);
        // The next swatch starts 12 pixels after the name: 8 for the swatch and 4 of gap come
        // before the measured name, then 12 more follow it.
        x += 12 + size.cx + 12;
    }
    // The font selected above is swapped back out before the DC returns to EndPaint.
    SelectObject(dc, previous);
}

void StatisticsWindow::exportHistory() {
    const std::wstring path = chooseExportPath ? chooseExportPath() : std::wstring();
    if (path.empty()) return;
    std::string csv;
    form_.dispatcher.run([this, &csv] { csv = form_.trafficLog().history().toCsv(); });
    // On success nothing more is done. A failed write is raised as a KorvelinError inside a
    // dispatcher job rather than thrown from this window's message handling.
    if (replaceFile(path, csv)) return;
    form_.dispatcher.run([] { throw KorvelinError(ansi("Не удалось записать файл истории трафика.")); });
}

LRESULT StatisticsWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Closing hides the window, keeping it and its controls for the next open.
        ShowWindow(window_, SW_HIDE);
        return 0;
    case WM_TIMER:
        // The figures move on while the window is open, as the traffic window's do.
        if (wParam == kRefreshTimer && IsWindowVisible(window_)) refresh();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kExportId && HIWORD(wParam) == BN_CLICKED) exportHistory();
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The static labels draw their text without a background box and get the button-face
        // brush, so they blend with the window.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK StatisticsWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = windowOwner<StatisticsWindow>(window);
    return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK StatisticsWindow::chartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = windowOwner<StatisticsWindow>(window);
    // Only painting is handled here; every other message goes to the default procedure.
    if (self && message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        self->paintChart(dc);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace korvelin::win32
