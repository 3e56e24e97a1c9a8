// The messages window in Win32 against the simulated stick, on virtual time: made at its first
// opening, newest first with the unread in bold, reading one, deleting the selected ones after
// the question, copying, a failed listing's reason, and the "Написать" form with its key
// filter and counter sending and saying why not.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
// The printer API of windows.h makes SetPort a macro, which would rename the port's own.
#undef SetPort

#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/text.h"
#include "platform/platform.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/simulated_modem.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/form1_window.h"
#include "platform/win32/messages_view.h"
#include "platform/win32/wide_text.h"
#include "tests/win32/list_view.h"

namespace korvelin::win32 {
namespace {

// The message box's question and the answer it got, given by a timer that its modal loop runs.
struct QuestionAnswer {
    int answer = IDNO;
    std::string question;
    bool asked = false;
};
QuestionAnswer pendingAnswer;

void CALLBACK answerBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    // The question is the box's one static text that says something.
    for (HWND part = GetWindow(box, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        GetClassNameW(part, className, 16);
        if (_wcsicmp(className, L"Static") == 0 && !windowText(part).empty()) pendingAnswer.question = windowText(part);
    }
    pendingAnswer.asked = true;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(pendingAnswer.answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, pendingAnswer.answer)));
}

std::string clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return "<closed>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return ansiFromWide(text);
}

class MessagesViewTest : public ::testing::Test {
protected:
    MessagesViewTest() {
        bus.attach("COM3", stick);
        stick.clearSms();
        // From 18 to 20 March, stored out of order with gaps, the oldest already read.
        stick.addSmsAt(2, "+79161234567", "24/03/18,08:00:00+12", "Старое", true);
        stick.addSmsAt(5, "Beeline", "24/03/20,09:30:00+12", "Новое, \"в кавычках\"\r\nOK", false);
        stick.addSmsAt(9, "+79035556677", "24/03/19,12:00:00+12", "Среднее", false);
        // As korvelin.exe makes it.
        form.setMessagesViewMaker([this](MessagesWindow& messages) {
            return std::make_shared<MessagesView>(messages, form.dispatcher);
        });
        // The session as START leaves it: the port open.
        form.ComPort.SetPort("COM3");
        form.ComPort.Open();
        form.Button3.setVisible(true);
    }
    ~MessagesViewTest() override { form.dispatcher.run([this] { form.dropMessagesWindow(); }); }

    static void clickChild(HWND child) {
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(IsWindowEnabled(child));
        SendMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                     reinterpret_cast<LPARAM>(child));
    }
    static bool shown(HWND window) { return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
    static void type(HWND field, const std::wstring& keys) {
        for (wchar_t key : keys) SendMessageW(field, WM_CHAR, key, 0);
    }
    // The window's own posted messages (Esc posts its close).
    static void pumpWindows() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    MessagesView& view() { return *std::static_pointer_cast<MessagesView>(form.messagesView); }
    HWND part(const char* name) { return view().child(name); }

    // Whether the list draws a row in bold: the font its custom draw gives that row.
    bool drawnBold(int row) {
        HWND list = part("messageList");
        HDC dc = CreateCompatibleDC(nullptr);
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = list;
        draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.nmcd.hdc = dc;
        const LRESULT result = SendMessageW(GetParent(list), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
        LOGFONTW font{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        DeleteDC(dc);
        return (result & CDRF_NEWFONT) && font.lfWeight >= FW_BOLD;
    }
    // Each row as "*sender time text", the star for a bold row.
    std::vector<std::string> rows() {
        HWND list = part("messageList");
        std::vector<std::string> out;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            std::string shownRow = drawnBold(row) ? "*" : " ";
            for (int column = 0; column < 3; ++column) shownRow += (column ? " " : "") + listText(list, row, column);
            out.push_back(toUtf8(shownRow));
        }
        return out;
    }
    // Selects the rows as a user's clicks do: the list tells its parent of each change.
    void select(std::initializer_list<int> chosen) {
        HWND list = part("messageList");
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        for (int row : chosen) {
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED;
            item.state = LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
        }
    }
    // Clicks "Удалить" with the question answered so.
    void deleteAnswering(int answer) {
        pendingAnswer = {answer, {}, false};
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &answerBox);
        clickChild(part("deleteButton"));
        KillTimer(nullptr, timer);
    }
    std::string text(const char* name) { return toUtf8(windowText(part(name))); }

    sim::SimLoop loop;
    sim::SimulatedModem stick;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    Platform platform{loop, serial};
    TForm1 form{platform};
    Form1Window window{form};
};

TEST_F(MessagesViewTest, ListsReadsDeletesAfterTheQuestionAndCopies) {
    // Nothing is made until the window is first opened; the main window's "SMS" opens it.
    EXPECT_FALSE(form.messagesWindow);
    EXPECT_EQ(FindWindowW(L"KorvelinMessages", nullptr), nullptr);
    HWND open = window.child("messagesButton");
    ASSERT_TRUE(shown(open));
    clickChild(open);
    ASSERT_TRUE(form.messagesView);
    EXPECT_TRUE(IsWindowVisible(view().window()));
    EXPECT_EQ(toUtf8(windowText(view().window())), "Сообщения");
    EXPECT_EQ(rows(), (std::vector<std::string>{"*Beeline 20.03.24 09:30 Новое, \"в кавычках\"  OK",
                                                 "*+79035556677 19.03.24 12:00 Среднее",
                                                 " +79161234567 18.03.24 08:00 Старое"}));
    EXPECT_EQ(text("messagesStatus"), "");
    EXPECT_FALSE(IsWindowEnabled(part("deleteButton")));

    select({0});
    EXPECT_EQ(text("messageText"), "От: Beeline\r\nВремя: 20.03.24 09:30\r\n\r\nНовое, \"в кавычках\"\r\nOK");
    EXPECT_FALSE(drawnBold(0)); // read now
    EXPECT_TRUE(drawnBold(1));
    clickChild(part("copyButton"));
    EXPECT_EQ(toUtf8(clipboardText()), "Новое, \"в кавычках\"\r\nOK");

    select({1, 2});
    EXPECT_EQ(text("messageText"), ""); // several selected: none read
    deleteAnswering(IDNO);
    EXPECT_TRUE(pendingAnswer.asked);
    EXPECT_EQ(toUtf8(pendingAnswer.question), "Удалить выбранные сообщения (2)?");
    EXPECT_EQ(stick.smsCount(), 3u);
    EXPECT_EQ(rows().size(), 3u);

    select({1, 2});
    deleteAnswering(IDYES);
    EXPECT_TRUE(pendingAnswer.asked);
    EXPECT_EQ(stick.smsCount(), 1u);
    EXPECT_EQ(rows(), std::vector<std::string>{" Beeline 20.03.24 09:30 Новое, \"в кавычках\"  OK"});

    // Esc closes it; the tray menu's item shows the same window again, listed anew, and a
    // listing that fails says why in it.
    HWND made = view().window();
    SendMessageW(part("messageList"), WM_KEYDOWN, VK_ESCAPE, 0);
    pumpWindows();
    EXPECT_FALSE(IsWindowVisible(made));
    EXPECT_FALSE(form.messagesWindow->window.visible());
    stick.setSimState(sim::SimulatedModem::SimState::Absent);
    form.dispatcher.run([&] { form.messagesItem.click(); });
    EXPECT_EQ(view().window(), made);
    EXPECT_TRUE(IsWindowVisible(made));
    EXPECT_EQ(text("messagesStatus"), "Список не получен: Модем ответил: +CME ERROR: 10");
    RECT status;
    GetClientRect(part("messagesStatus"), &status);
    EXPECT_GT(status.bottom, 0); // it has room to say so
}

TEST_F(MessagesViewTest, TheFormFiltersCountsSendsAndSaysWhyNot) {
    form.dispatcher.run([&] { form.messagesClick(); });
    ASSERT_TRUE(form.messagesView);
    EXPECT_FALSE(shown(part("composePanel")));
    clickChild(part("composeButton"));
    EXPECT_TRUE(shown(part("composePanel")));

    // The number takes digits and "+" only, at most 20.
    HWND number = part("composeNumber");
    const struct {
        std::wstring typed;
        std::string number;
    } numbers[] = {
        {L"+7a9;1\r6", "+7916"},
        {L"123456789012345678901234", "+7916123456789012345"},
    };
    for (const auto& c : numbers) {
        type(number, c.typed);
        EXPECT_EQ(form.messagesWindow->composeNumber.text(), c.number);
        EXPECT_EQ(windowText(number), c.number);
    }
    SetWindowTextW(number, L"+7916");

    // The counter as the core counts what was typed, a line break one character.
    HWND body = part("composeText");
    const struct {
        std::wstring typed;
        const char* counter;
    } texts[] = {
        {L"", "0 / 160, SMS: 0"},
        {L"Hello\rworld", "11 / 160, SMS: 1"},
        {L"Привет", "6 / 70, SMS: 1"},
    };
    for (const auto& c : texts) {
        SendMessageW(body, EM_SETSEL, 0, -1);
        type(body, L"\b" + c.typed);
        EXPECT_EQ(text("composeCounter"), c.counter) << toUtf8(ansiFromWide(c.typed));
    }

    clickChild(part("sendButton"));
    ASSERT_EQ(stick.sentSms().size(), 1u);
    EXPECT_EQ(stick.sentSms()[0].number, "+7916");
    EXPECT_EQ(stick.sentSms()[0].text, "Привет");
    EXPECT_EQ(text("sendResult"), "Отправлено, SMS: 1");
    EXPECT_EQ(text("composeText"), "");
    EXPECT_EQ(text("composeCounter"), "0 / 160, SMS: 0");

    stick.setSendFailure(330);
    type(body, L"Hi");
    clickChild(part("sendButton"));
    EXPECT_EQ(text("sendResult").rfind("Не отправлено: ", 0), 0u) << text("sendResult");
    EXPECT_EQ(text("composeText"), "Hi"); // kept for another try
    EXPECT_EQ(stick.sentSms().size(), 1u);
}

// The notice box and the menu's "Отмена" sit on the USSD page, by the USSD field they belong with.
TEST_F(MessagesViewTest, TheUssdPageHoldsTheNoticeBoxAndTheMenusCancel) {
    HWND notify = window.child("smsNotify");
    HWND cancel = window.child("ussdCancel");
    ASSERT_TRUE(notify && cancel);
    EXPECT_EQ(GetParent(notify), window.child("sTabSheet3"));
    EXPECT_EQ(GetParent(cancel), window.child("sTabSheet3"));
    EXPECT_EQ(toUtf8(windowText(notify)), "Уведомлять о новых SMS");
    clickChild(notify);
    EXPECT_TRUE(form.smsNotify.checked());
    EXPECT_EQ(SendMessageW(notify, BM_GETCHECK, 0, 0), BST_CHECKED);

    EXPECT_FALSE(shown(cancel));
    form.ussdCancel.setVisible(true); // as an operator's menu opens it
    EXPECT_TRUE(shown(cancel));
    EXPECT_EQ(toUtf8(windowText(cancel)), "Отмена");
    int cancels = 0;
    form.ussdCancel.onClick = [&] { ++cancels; };
    clickChild(cancel);
    EXPECT_EQ(cancels, 1);
    RECT a, b, both;
    GetWindowRect(notify, &a);
    GetWindowRect(cancel, &b);
    EXPECT_FALSE(IntersectRect(&both, &a, &b));
}

} // namespace
} // namespace korvelin::win32
