// The plan's page and the statistics window in the Qt view.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTableWidget>

#include "app/form1.h"
#include "history/calendar.h"
#include "platform/qt/form1_view.h"
#include "platform/qt/qt_message_loop.h"
#include "platform/qt/real_clock.h"
#include "platform/qt/statistics_view.h"
#include "platform/sim/sim_data_files.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialup.h"
#include "platform/sim/sim_serial.h"
#include "tests/gui/gui_support.h"

namespace korvelin {
namespace {

using test_support::application;
using test_support::child;

// Fixture that runs the form over a real Qt loop with simulated serial, desktop, locale and data
// files. The form is made only when form() is first called, and the statistics window only when
// the form asks to show it.
struct StatisticsGuiTest : ::testing::Test {
    QApplication& app = application();
    QtMessageLoop loop;
    RealClock clock{loop};
    sim::SimSerialBus bus{clock};
    sim::SimSerialDevice serial{bus};
    sim::SimDesktop desktop;
    sim::SimLocale locale; // a comma
    sim::SimDataFiles files;
    // The designated initialisers bind the platform to the members above, which are declared
    // earlier so that they already exist when it is built.
    Platform platform{.loop = loop, .serial = serial, .desktop = &desktop, .locale = &locale, .files = &files};
    std::unique_ptr<StatisticsView> statistics;

    // As the program opens it: made at the first click.
    TForm1& form() {
        // The form is made once; every later call returns the same form.
        if (!form_) {
            form_ = std::make_unique<TForm1>(platform);
            form_->showStatistics = [this] {
                // The first request builds the window over the form, and later requests reuse it;
                // each request calls open() again.
                if (!statistics) statistics = std::make_unique<StatisticsView>(*form_);
                statistics->open();
            };
        }
        return *form_;
    }
    // The view was built over *form_, and form_ is declared after statistics, so its default
    // destruction would come first; resetting here removes the view while its form still exists.
    ~StatisticsGuiTest() override { statistics.reset(); }

private:
    std::unique_ptr<TForm1> form_;
};

TEST_F(StatisticsGuiTest, ThePlanPageTakesTheAllowanceAsThePriceIsTyped) {
    Form1View view(form());
    // Expands the window and turns to page 9, where the plan fields live, before the form is
    // shown.
    form().Form1.setClientHeight(TForm1::kExpandedHeight);
    form().sPageControl1.setActivePage(9);
    form().Form1.setVisible(true);
    auto* allowance = child<QLineEdit>(view, "planAllowanceEdit");
    ASSERT_TRUE(allowance);
    // Selecting the text first makes the typed keys replace whatever the field holds.
    allowance->selectAll();
    // Each character is sent with Key_unknown and its text, so the field's filter judges the text
    // alone. Traced: "1.5x" becomes "1,5", with '.' turned into the locale's comma and 'x'
    // dropped.
    for (char k : std::string("1.5x")) test_support::pressKey(allowance, Qt::Key_unknown, QString(QChar(k)));
    EXPECT_EQ(form().planAllowanceEdit.text(), "1,5");
    EXPECT_TRUE(child<QWidget>(view, "statisticsButton"));
    EXPECT_TRUE(child<QWidget>(view, "planHangUpCheck"));
    // The view must be on screen before it is grabbed for the artefact.
    ASSERT_TRUE(test_support::waitFor([&] { return view.isVisible(); }));
    test_support::saveArtefact(view, "plan-page");
}

TEST_F(StatisticsGuiTest, AnEmptyHistoryShowsAnEmptyChartAndZeros) {
    TForm1& f = form();
    // Calling form() makes the form but not the statistics view.
    EXPECT_FALSE(statistics); // nothing made before it is asked for
    f.statisticsItem.click();
    ASSERT_TRUE(statistics);
    ASSERT_TRUE(test_support::waitFor([&] { return statistics->isVisible(); }));
    auto* months = child<QTableWidget>(*statistics, "statisticsMonths");
    ASSERT_TRUE(months);
    ASSERT_EQ(months->rowCount(), 12);
    for (int row = 0; row < 12; ++row) {
        // With no history, each of the twelve month rows shows zero, with three decimals in column
        // 1 and two in column 3.
        EXPECT_EQ(months->item(row, 1)->text(), QStringLiteral("0,000")) << row;
        EXPECT_EQ(months->item(row, 3)->text(), QStringLiteral("0,00")) << row;
    }
    EXPECT_TRUE(child<QLabel>(*statistics, "statisticsPeriod")->text().endsWith(QString::fromUtf8(": 0,0 МБайт, 0,00 руб.")));
    EXPECT_FALSE(child<QProgressBar>(*statistics, "statisticsPeriodBar")->isVisible()); // no plan, no bar
}

TEST_F(StatisticsGuiTest, TheWindowPaintsTheHistoryAgainstThePlan) {
    const std::int64_t today = loop.localTime().day;
    std::string csv = "date,received,sent,money\n";
    for (int d = 30; d >= 0; --d)
        csv += isoDate(today - d) + "," + std::to_string(4'000'000 + (d % 7) * 3'000'000) + "," +
               std::to_string(500'000 + (d % 3) * 400'000) + ",12.5000\n";
    // A day 200 days back lies outside the period that begins today, so its large figures must not
    // reach the bar or today's line.
    csv += isoDate(today - 200) + ",90000000,9000000,270.0000\n";
    files.files["traffic-history.csv"] = csv;
    form().planAllowanceEdit.setText("1000");
    // Setting the renewal day to today's day of the month makes the current period hold today
    // alone.
    form().planRenewalEdit.setText(std::to_string(civilFromDays(today).day)); // the period began today
    form().statisticsButton.click();
    ASSERT_TRUE(statistics);
    ASSERT_TRUE(test_support::waitFor([&] { return statistics->isVisible(); }));
    auto* bar = child<QProgressBar>(*statistics, "statisticsPeriodBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0); // today's 4,5 MB of 1000 MB
    EXPECT_TRUE(child<QLabel>(*statistics, "statisticsToday")->text().startsWith(QString::fromUtf8("Сегодня: 4,500 МБайт, 12,50 руб.")));
    // Resized only for the screenshot, after the checks.
    statistics->resize(560, 560);
    test_support::saveArtefact(*statistics, "statistics");
}

// At the size the window opens with, no header of the months table and no figure in it is cut
// (the longest header "Отправлено, МБайт", a month of six-digit megabytes and money), and every
// month is in sight.
TEST_F(StatisticsGuiTest, TheMonthsTableShowsEveryHeaderAndFigureWhole) {
    const std::int64_t today = loop.localTime().day;
    // One day with huge figures: 987654321000 bytes received gives a six-digit megabyte count, and
    // 9876543.21 is the widest money figure.
    files.files["traffic-history.csv"] = "date,received,sent,money\n" + isoDate(today) +
                                         ",987654321000,123456789000,9876543.2100\n";
    form().statisticsItem.click();
    ASSERT_TRUE(statistics);
    ASSERT_TRUE(test_support::waitFor([&] { return statistics->isVisible(); }));
    auto* months = child<QTableWidget>(*statistics, "statisticsMonths");
    ASSERT_TRUE(months);
    const QHeaderView* header = months->horizontalHeader();
    // The header's margin applies on both sides of its caption.
    const int headerMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Item views leave the focus frame margin plus one pixel on each side of a cell's text, so
    // that sum is doubled.
    const int cellMargins = 2 * (months->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, months) + 1);
    for (int column = 0; column < months->columnCount(); ++column) {
        const QString caption = months->horizontalHeaderItem(column)->text();
        EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(caption) + headerMargins, header->sectionSize(column))
            << caption.toStdString();
        for (int row = 0; row < months->rowCount(); ++row) {
            const QString text = months->item(row, column)->text();
            EXPECT_LE(months->fontMetrics().horizontalAdvance(text) + cellMargins, months->columnWidth(column))
                << text.toStdString();
        }
    }
    const QRect lastMonth = months->visualRect(months->model()->index(months->rowCount() - 1, 0));
    // The last row's bottom edge inside the viewport means all the months are visible without
    // scrolling.
    EXPECT_LE(lastMonth.bottom(), months->viewport()->height());
    EXPECT_NE(months->item(0, 1)->text(), QStringLiteral("0,000")); // the seeded month is the one on top
    test_support::saveArtefact(*statistics, "statistics-opened");
}

} // namespace
} // namespace korvelin
