#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/text.h"
#include "platform/platform.h"
#include "platform/win32/control_binding.h"
#include "platform/win32/form1_window.h"
#include "platform/win32/form2_window.h"
#include "platform/win32/statistics_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_message_loop.h"
#include "platform/win32/win32_serial_device.h"
#include "tests/win32/list_view.h"

namespace korvelin::win32 {
namespace {

using Part = StatisticsWindow::Part;

std::string fileText(const std::wstring& path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// The history's native windows over a form that counts in memory: the statistics window made
// at its first opening as korvelin.exe makes it, the "Тариф" page and the traffic window.
class StatisticsWindowTest : public ::testing::Test {
protected:
    StatisticsWindowTest() {
        form.showStatistics = [this] {
            if (!statistics) statistics = std::make_unique<StatisticsWindow>(form);
            statistics->open();
        };
        form.dispatcher.setReporter([this](const std::string& text) { reports.push_back(text); });
    }
    static void clickChild(HWND child) {
        SendMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                     reinterpret_cast<LPARAM>(child));
    }

    Win32MessageLoop loop;
    Win32SerialDevice serial{loop};
    Platform platform{loop, serial};
    TForm1 form{platform};
    Form1Window window{form};
    std::unique_ptr<StatisticsWindow> statistics;
    std::vector<std::string> reports;
};

TEST_F(StatisticsWindowTest, ThePlanPageOpensOneWindowThatShowsTheCoresFigures) {
    // The plan's fields are on the "Тариф" page and reach the model through its key filter.
    HWND allowance = window.child("planAllowanceEdit");
    ASSERT_NE(allowance, nullptr);
    EXPECT_EQ(GetParent(allowance), window.child("planPage"));
    form.planAllowanceEdit.setText("");
    for (wchar_t key : {L'1', L'x', L'0', L'0'}) SendMessageW(allowance, WM_CHAR, key, 0);
    EXPECT_EQ(form.planAllowanceEdit.text(), "100");
    for (const char* name : {"planRenewalEdit", "planHangUpCheck", "dayLineCheck"})
        EXPECT_NE(window.child(name), nullptr) << name;

    form.countTraffic(0, 0);
    form.countTraffic(2'000'000, 30'000'000);
    ASSERT_EQ(statistics, nullptr); // nothing is made before it is asked for
    clickChild(window.child("statisticsButton"));
    ASSERT_NE(statistics, nullptr);
    HWND shown = statistics->window();
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(windowText(shown), ansi("Статистика"));

    const Statistics expected = form.statistics();
    EXPECT_EQ(windowText(statistics->part(Part::Period)), expected.periodText);
    EXPECT_EQ(windowText(statistics->part(Part::Today)), expected.todayText);
    // 32 MB of an allowance of 100: the bar is there and at the period's share.
    EXPECT_TRUE(IsWindowVisible(statistics->part(Part::PeriodBar)));
    EXPECT_EQ(SendMessageW(statistics->part(Part::PeriodBar), PBM_GETPOS, 0, 0), static_cast<int>(expected.percent));
    EXPECT_GT(expected.percent, 0);

    // Twelve months, this one on top with its totals; a day's figures as the tooltip of its bars.
    HWND months = statistics->part(Part::Months);
    ASSERT_EQ(SendMessageW(months, LVM_GETITEMCOUNT, 0, 0), Statistics::kMonths);
    const StatisticsMonth& now = expected.months.back();
    EXPECT_EQ(listText(months, 0, 0), now.label);
    EXPECT_EQ(listText(months, 0, 1), now.received);
    EXPECT_EQ(listText(months, 0, 2), now.sent);
    EXPECT_EQ(listText(months, 0, 3), now.money);
    EXPECT_EQ(listText(months, Statistics::kMonths - 1, 0), expected.months.front().label);

    // The tray menu's item opens the same window again after it was closed.
    SendMessageW(shown, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(shown));
    form.statisticsItem.click();
    EXPECT_EQ(statistics->window(), shown);
    EXPECT_TRUE(IsWindowVisible(shown));
}

TEST_F(StatisticsWindowTest, ExportWritesTheHistoryWhereChosenAndTellsWhenItCannot) {
    form.countTraffic(0, 0);
    form.countTraffic(1'000, 20'000);
    form.statisticsButton.click();
    ASSERT_NE(statistics, nullptr);

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const struct {
        std::wstring path;
        bool written;
    } cases[] = {
        {std::wstring(temp) + L"korvelin_export_test.csv", true},
        {std::wstring(temp) + L"korvelin_no_such_folder\\history.csv", false},
        {L"", false}, // the dialog left: nothing written, nothing said
    };
    for (const auto& c : cases) {
        DeleteFileW(c.path.c_str());
        reports.clear();
        statistics->chooseExportPath = [&] { return c.path; };
        clickChild(statistics->part(Part::Export));
        if (c.written) {
            EXPECT_EQ(fileText(c.path), form.trafficLog().history().toCsv());
            EXPECT_TRUE(reports.empty());
            DeleteFileW(c.path.c_str());
        } else if (c.path.empty()) {
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_EQ(reports, std::vector<std::string>{ansi("Не удалось записать файл истории трафика.")});
        }
    }
}

// Every header of the months list shows whole, the longest ("Отправлено, МБайт") among them:
// a header keeps 6 pixels on each side of its text, or cuts it with an ellipsis.
TEST_F(StatisticsWindowTest, TheMonthsHeadersShowWhole) {
    form.statisticsItem.click();
    ASSERT_NE(statistics, nullptr);
    HWND months = statistics->part(Part::Months);
    HWND header = reinterpret_cast<HWND>(SendMessageW(months, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    RECT list;
    GetClientRect(months, &list);
    int right = 0;
    for (int column = 0; column < 4; ++column) {
        wchar_t caption[64] = {};
        LVCOLUMNW asked{};
        asked.mask = LVCF_TEXT | LVCF_WIDTH;
        asked.pszText = caption;
        asked.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(months, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&asked)));
        const int width = asked.cx;
        EXPECT_LE(textWidthIn(header, caption) + 12, width) << column;
        right += width;
    }
    EXPECT_LE(right, list.right); // and all four in the list's width
}

// The check box on "Стоимость" makes the traffic window a line taller with today's total on it,
// and gives the window back its own height when it is cleared.
TEST_F(StatisticsWindowTest, TheTrafficWindowShowsItsSecondLineOnlyWhenAsked) {
    HWND trafficWindow = nullptr;
    form.makeForm2View = [&](TForm2& traffic) {
        auto view = std::make_shared<Form2Window>(traffic, form.dispatcher);
        trafficWindow = view->window();
        return view;
    };
    form.CreateForm2();
    ASSERT_NE(trafficWindow, nullptr);
    HWND line = nullptr;
    EnumChildWindows(
        trafficWindow,
        [](HWND child, LPARAM found) -> BOOL {
            if (controlNameOf(child) == "todayLine") *reinterpret_cast<HWND*>(found) = child;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&line));
    ASSERT_NE(line, nullptr);
    const auto styled = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    const auto height = [&] {
        RECT r;
        GetWindowRect(trafficWindow, &r);
        return r.bottom - r.top;
    };
    form.countTraffic(0, 0);
    form.countTraffic(500'000, 1'000'000);

    const struct {
        bool on;
        int height;
    } steps[] = {{false, TForm2::kDesignBounds.height},
                 {true, TForm2::kDesignBounds.height + TForm2::kDayLineHeight},
                 {false, TForm2::kDesignBounds.height}};
    for (const auto& step : steps) {
        if (form.dayLineCheck.checked() != step.on) clickChild(window.child("dayLineCheck"));
        ASSERT_EQ(form.dayLineCheck.checked(), step.on);
        EXPECT_EQ(styled(line), step.on);
        EXPECT_EQ(height(), step.height) << step.on;
        if (step.on) {
            EXPECT_EQ(windowText(line).rfind(ansi("Сегодня: 1"), 0), 0u) << windowText(line);
        }
    }
    // The longest line a day of a plan gives ends inside the window.
    clickChild(window.child("dayLineCheck"));
    form.Form2->todayLine.setText(ansi("Сегодня: 99999,999 МБайт, тариф: 100%"));
    RECT lineAt;
    GetWindowRect(line, &lineAt);
    RECT windowAt;
    GetWindowRect(trafficWindow, &windowAt);
    EXPECT_LE(lineAt.right, windowAt.right);
    EXPECT_GE(lineAt.left, windowAt.left);
    form.DestroyForm2();
}

} // namespace
} // namespace korvelin::win32
