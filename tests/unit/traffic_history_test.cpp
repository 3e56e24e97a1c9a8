/*
 * Checks the traffic-history pieces: date arithmetic on day numbers counted from 1970-01-01, the
 * billing period a renewal day sets, reading and writing the per-day CSV file, and summing spans.
 * It also covers the log that turns a connection's running counters into per-day growth and saves
 * it, the plan-warning levels, and the statistics built for display. TrafficLog is tried both with
 * no file store (nullptr) and with the simulated SimDataFiles, whose files map and writes counter
 * show what was saved and how often.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "history/calendar.h"
#include "app/text.h"
#include "history/data_plan.h"
#include "history/statistics.h"
#include "history/traffic_history.h"
#include "history/traffic_log.h"
#include "platform/sim/sim_data_files.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;

// Dereferences the optional unchecked, so it is fed only valid dates.
std::int64_t day(const char* iso) { return *parseIsoDate(iso); }

// Day 0 is 1970-01-01 and earlier days are negative; parsing and printing must agree both ways.
// The rejected dates cover February 29 in non-leap years (2100 is a century not divisible by 400),
// out-of-range months and days, unpadded or stray digits, another separator and surrounding
// spaces.
TEST(Calendar, DatesReadAndWriteOnTheGregorianCalendar) {
    const struct {
        const char* text;
        std::int64_t days;
    } dates[] = {
        {"1970-01-01", 0}, {"1969-12-31", -1}, {"2000-02-29", 11016}, {"2026-12-13", 20800}, {"2100-03-01", 47541},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(parseIsoDate(d.text), d.days) << d.text;
        EXPECT_EQ(isoDate(d.days), d.text) << d.text;
    }
    for (const char* bad : {"2026-02-29", "2100-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-1-01",
                            "2026-01-1x", "2026/01/01", " 2026-01-01", "2026-01-01 ", ""})
        EXPECT_EQ(parseIsoDate(bad), std::nullopt) << bad;
}

// periodStart gives the latest renewal day on or before the date, and nextPeriodStart the one
// after it. With renewal 31, February renews on the 28th, so 2026-02-28 opens a period ending
// 2026-03-30. In the leap year 2024 a renewal on the 30th falls on February 29.
TEST(Calendar, APeriodRunsFromTheRenewalDayToTheDayBeforeTheNext) {
    const struct {
        const char* date;
        int renewal;
        const char* start;
        const char* next;
    } cases[] = {
        {"2026-03-15", 10, "2026-03-10", "2026-04-10"},
        {"2026-03-10", 10, "2026-03-10", "2026-04-10"},
        {"2026-03-09", 10, "2026-02-10", "2026-03-10"},
        {"2026-01-05", 10, "2025-12-10", "2026-01-10"},
        {"2026-12-31", 1, "2026-12-01", "2027-01-01"},
        // A month without the renewal day renews on its last day.
        {"2026-03-01", 31, "2026-02-28", "2026-03-31"},
        {"2026-02-28", 31, "2026-02-28", "2026-03-31"},
        {"2026-02-27", 31, "2026-01-31", "2026-02-28"},
        {"2024-02-29", 30, "2024-02-29", "2024-03-30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isoDate(periodStart(day(c.date), c.renewal)), c.start) << c.date << " " << c.renewal;
        EXPECT_EQ(isoDate(nextPeriodStart(day(c.date), c.renewal)), c.next) << c.date << " " << c.renewal;
    }
}

// fromCsv reports the rejected rows through the out parameter. It is preset to -1, so a count that
// is never written fails the test. The exact header "date,received,sent,money" is not counted but
// a foreign header is. Blank lines and CR LF are ignored. Rows come back sorted by day, and a
// repeated day keeps its first row and counts the second as skipped.
TEST(TrafficHistoryFile, KeepsEveryGoodRowAndSkipsEachBadOne) {
    const struct {
        const char* name;
        const char* text;
        std::vector<DayTraffic> kept;
        int skipped;
    } cases[] = {
        {"empty", "", {}, 0},
        {"header only", "date,received,sent,money\n", {}, 0},
        {"rows", "date,received,sent,money\n2026-12-01,100,20,0.5000\n2026-12-03,7,0,0\n",
         {{day("2026-12-01"), {100, 20, 0.5}}, {day("2026-12-03"), {7, 0, 0}}}, 0},
        {"no header, CR LF, blank lines, no last newline", "\r\n2026-12-01,1,2,3.25\r\n\n2026-11-30,4,5,6",
         {{day("2026-11-30"), {4, 5, 6}}, {day("2026-12-01"), {1, 2, 3.25}}}, 0},
        {"64-bit counts", "2026-12-01,18446744073709551615,5000000000,0\n",
         {{day("2026-12-01"), {18446744073709551615u, 5000000000u, 0}}}, 0},
        {"a damaged row among good ones", "2026-12-01,1,2,0\n2026-12-0\x01,1,2,0\n2026-12-02,3,4,0\n",
         {{day("2026-12-01"), {1, 2, 0}}, {day("2026-12-02"), {3, 4, 0}}}, 1},
        {"foreign rows", "Date;Rx;Tx\n2026-12-01;1;2\nhello\n", {}, 3},
        {"each field wrong in its own way",
         "2026-02-30,1,2,0\n2026-12-01,-1,2,0\n2026-12-01,1,+2,0\n2026-12-01,18446744073709551616,2,0\n"
         "2026-12-01,1,2,-1\n2026-12-01,1,2,1,5\n2026-12-01,1,2,1.\n2026-12-01,1,2,.5\n2026-12-01,1,2,1e3\n"
         "2026-12-01,1,2\n2026-12-01,1,2,0,\n2026-12-01, 1,2,0\n2026-12-01,1,2,nan\n",
         {}, 13},
        {"a day twice: the second is not added to the first", "2026-12-01,1,2,0\n2026-12-01,10,20,0\n",
         {{day("2026-12-01"), {1, 2, 0}}}, 1},
    };
    for (const auto& c : cases) {
        int skipped = -1;
        const TrafficHistory history = TrafficHistory::fromCsv(c.text, skipped);
        EXPECT_EQ(history.days(), c.kept) << c.name;
        EXPECT_EQ(skipped, c.skipped) << c.name;
    }
}

// add sums into a day already held: 5242880 + 10 gives 5242890 received, and 15.36 + 0.1 gives
// 15.46. Money is written with four decimals, so 0.00004 prints as 0.0000. The written text must
// read back to the same text with nothing skipped.
TEST(TrafficHistoryFile, WritesOneRowADayOldestFirstThatReadBackTheSame) {
    TrafficHistory history;
    history.add(day("2026-12-13"), {5242880, 524288, 15.36});
    history.add(day("2026-12-01"), {1, 2, 0.00004});
    history.add(day("2026-12-13"), {10, 0, 0.1});
    const std::string text = history.toCsv();
    EXPECT_EQ(text, "date,received,sent,money\n2026-12-01,1,2,0.0000\n2026-12-13,5242890,524288,15.4600\n");
    int skipped = -1;
    EXPECT_EQ(TrafficHistory::fromCsv(text, skipped).toCsv(), text);
    EXPECT_EQ(skipped, 0);
}

// Day d from 2026-11-20 receives 1000 × d, so the last row is d = 39, 2026-12-29. December begins
// at d = 11, which gives 29 days: sent 29, money 29 × 0.5 = 14.5, and received the series sum 1000
// × (11 + 39) × 29 / 2. A day with no row totals zero.
TEST(TrafficHistory, TotalsSumTheDaysOfASpanBothEndsIncluded) {
    TrafficHistory history;
    for (int d = 0; d < 40; ++d) history.add(day("2026-11-20") + d, {1000u * d, 1u, 0.5});
    const TrafficTotals december = history.total(day("2026-12-01"), day("2026-12-31"));
    EXPECT_EQ(december.sent, 29u); // 2026-12-01 to 2026-12-29
    EXPECT_EQ(december.received, 1000u * (11 + 39) * 29 / 2);
    EXPECT_DOUBLE_EQ(december.money, 14.5);
    EXPECT_EQ(history.dayTotal(day("2026-12-30")), TrafficTotals{});
}

// What the log adds to the day for each sample's totals, the connection's counting having
// started from `from`.
TEST(TrafficLog, EachSampleAddsOnlyWhatTheCountersGrewAndNewCountersStartANewSegment) {
    const struct {
        const char* name;
        std::uint64_t from;
        std::vector<std::uint64_t> totals; // received; sent is a tenth of it
        std::uint64_t counted;             // received in the day
    } cases[] = {
        {"growing", 0, {100, 250, 250, 1000}, 1000},
        {"followed again from its kept count", 600, {700, 1000}, 400},
        {"counters reset by a new pppd", 0, {500, 800, 30, 90}, 800 + 90},
        {"32-bit counters wrapped", 4294967000, {4294967200, 100, 300}, 200 + 300},
        {"beyond 4 GiB", 0, {3000000000, 9000000000}, 9000000000},
    };
    // A total lower than the last starts a new segment counted from zero. In the wrap case, 200 is
    // counted up to 4294967200, then 100 for the new segment and 200 more, 500 in all. Sent is
    // received / 10 in integers, hence the tolerance of 2. Money comes to bytes × the last count
    // argument / 1024000, so 1.024 gives bytes / 1e6.
    for (const auto& c : cases) {
        TrafficLog log(nullptr);
        // Sent comes first and received second, in follow and in count alike.
        log.follow(c.from / 10, c.from);
        for (std::uint64_t total : c.totals) log.count(5, total / 10, total, 1.024);
        const TrafficTotals counted = log.history().dayTotal(5);
        EXPECT_EQ(counted.received, c.counted) << c.name;
        EXPECT_NEAR(static_cast<double>(counted.sent), static_cast<double>(c.counted) / 10, 2) << c.name;
        EXPECT_NEAR(counted.money, static_cast<double>(counted.bytes()) / 1e6, 1e-9) << c.name;
    }
}

TEST(TrafficLog, AConnectionUpBeforeTheStartCountsFromItsFirstTotals) {
    TrafficLog log(nullptr);
    // The first sample only sets the baseline: 90000 adds nothing and 91000 adds 1000. Money is 3
    // × 1100 / 1024000.
    log.followFromNextTotals();
    log.count(5, 9000, 90000, 3);
    log.count(5, 9100, 91000, 3);
    EXPECT_EQ(log.history().dayTotal(5), (TrafficTotals{1000, 100, 3 * 1100 / 1024000.0}));
}

// Counters grow by 1000 a second for 100 seconds. After each saveIfDue the saved file may trail
// the live count by at most 31000, about half a minute of growth. The tick starts 4096 ms before
// the 32-bit wrap, so the due check must survive the wrapped difference.
TEST(TrafficLog, WritesAtMostHalfAMinuteAfterAChangeAndNothingWhenNothingChanged) {
    sim::SimDataFiles files;
    TrafficLog log(&files);
    log.follow(0, 0);
    std::uint32_t tick = 0xFFFFF000; // the tick count wraps on the way
    for (int second = 0; second < 100; ++second, tick += 1000) {
        log.count(5, 0, 1000u * (second + 1), 0);
        log.saveIfDue(tick);
        int skipped = 0;
        const auto saved = TrafficHistory::fromCsv(files.files[TrafficLog::kFileName], skipped);
        EXPECT_GE(saved.dayTotal(5).received + 31000, 1000u * (second + 1)) << second;
    }
    const int writes = files.writes;
    // With no new counts, the last pending change is written once. Every later saveIfDue and the
    // closing save then write nothing, so writes rises by exactly one.
    for (int second = 0; second < 100; ++second, tick += 1000) log.saveIfDue(tick);
    log.save(tick);
    EXPECT_EQ(files.writes, writes + 1); // the last change, then nothing
    EXPECT_EQ(files.files[TrafficLog::kFileName], log.history().toCsv());
}

// The levels here are 80 and 100 percent of an allowance in MB of 10^6 bytes, so 8,000,000 of 10
// MB reaches 80. check returns a level only the first time it is reached in a period. text() keeps
// a date and the level told, which restore carries across a restart. A restore of anything else,
// including the unknown level 90, keeps nothing.
TEST(PlanWarnings, EachLevelIsToldOncePerPeriodAndAcrossARestart) {
    const DataPlan plan{10, 1, false}; // 10 MB
    PlanWarnings warnings;
    EXPECT_EQ(warnings.check(plan, 100, 7'999'999), 0);
    EXPECT_EQ(warnings.check(plan, 100, 8'000'000), 80);
    EXPECT_EQ(warnings.check(plan, 100, 9'000'000), 0);
    EXPECT_EQ(warnings.text(), "1970-04-11 80");
    PlanWarnings restarted;
    restarted.restore(warnings.text());
    EXPECT_EQ(restarted.check(plan, 100, 9'500'000), 0);
    EXPECT_EQ(restarted.check(plan, 100, 10'000'000), 100);
    EXPECT_EQ(restarted.check(plan, 100, 20'000'000), 0);
    EXPECT_EQ(restarted.check(plan, 131, 20'000'000), 100); // a new period, over at once: 100 alone
    EXPECT_EQ(restarted.check(plan, 131, 20'000'000), 0);
    for (const char* bad : {"", "1970-04-11", "1970-04-11 90", "1970-04-11 80x", "junk 100"}) {
        PlanWarnings w;
        w.restore(bad);
        EXPECT_EQ(w.text(), "") << bad;
    }
    EXPECT_EQ(PlanWarnings().check(DataPlan{0, 1, true}, 100, std::uint64_t{1} << 40), 0); // no allowance, no warnings
}

} // namespace
} // namespace korvelin

namespace korvelin {
namespace {

// The day chart holds 31 days ending on the given day, so both ends are labelled 13. The months
// are the twelve ending with the current one, and ',' is the decimal separator in every text. The
// default plan gives the period 01.12–31.12. dayScale is 1 when every day is empty.
TEST(Statistics, EmptyHistoryGivesAnEmptyChartAndZeros) {
    const Statistics s = makeStatistics(TrafficHistory(), *parseIsoDate("2026-12-13"), DataPlan{}, ',');
    ASSERT_EQ(s.days.size(), 31u);
    EXPECT_EQ(s.days.front().label, "13");
    EXPECT_EQ(s.days.back().label, "13");
    for (const StatisticsDay& d : s.days) EXPECT_EQ(d.totals, TrafficTotals{});
    EXPECT_EQ(s.dayScale, 1u);
    ASSERT_EQ(s.months.size(), 12u);
    EXPECT_EQ(s.months.front().label, "01.2026");
    EXPECT_EQ(s.months.back().label, "12.2026");
    EXPECT_EQ(s.months.back().received, "0,000");
    EXPECT_EQ(toUtf8(s.periodText), "Период 01.12–31.12: 0,0 МБайт, 0,00 руб.");
    EXPECT_EQ(toUtf8(s.todayText), "Сегодня: 0,000 МБайт, 0,00 руб.");
}

// With renewal on the 10th, 2026-12-13 falls in 10.12–09.01, so only the 13th's 100 + 20 MB count:
// 120 of 1000 is 12%. dayScale is the 13th's received; the larger 10 November lies outside the
// chart, which starts at 2026-11-13. November's month adds 1 + 300 MB and 1 + 10 roubles.
TEST(Statistics, ThePeriodFollowsThePlanAndTheMonthsAndDaysTheCalendar) {
    TrafficHistory history;
    history.add(*parseIsoDate("2026-11-09"), {1'000'000, 0, 1});   // the period before
    history.add(*parseIsoDate("2026-11-10"), {300'000'000, 50'000'000, 10});
    history.add(*parseIsoDate("2026-12-13"), {100'000'000, 20'000'000, 2.5});
    history.add(*parseIsoDate("2025-12-31"), {7, 7, 7});            // thirteen months ago
    const Statistics s = makeStatistics(history, *parseIsoDate("2026-12-13"), DataPlan{1000, 10, false}, '.');
    EXPECT_EQ(toUtf8(s.periodText), "Период 10.12–09.01: 120.0 из 1000.0 МБайт (12%), 2.50 руб.");
    EXPECT_EQ(s.dayScale, 100'000'000u);
    EXPECT_EQ(s.days.back().totals.sent, 20'000'000u);
    EXPECT_EQ(toUtf8(s.days.back().hint), "13.12.2026: принято 100.000, отправлено 20.000 МБайт, 2.50 руб.");
    EXPECT_EQ(s.days.front().day, *parseIsoDate("2026-11-13")); // the 10th of November is out of the chart
    // Months are indexed from the first listed month, so index 10 is November 2026.
    const StatisticsMonth& november = s.months[10];
    EXPECT_EQ(november.label, "11.2026");
    EXPECT_EQ(november.received, "301.000");
    EXPECT_EQ(november.sent, "50.000");
    EXPECT_EQ(november.money, "11.00");
    EXPECT_EQ(s.months.front().totals, TrafficTotals{});
}

} // namespace
} // namespace korvelin
