/*
 * Scenario tests of the traffic history kept by the main window. A HistoryRig runs the form on
 * virtual time, feeds a simulated dial-up connection a steady number of bytes each second, and
 * reads back both the in-memory history and the CSV file the traffic log writes into a simulated
 * program folder. The cases cover day rows across midnight, reconnects and a second connection;
 * how much a killed program can lose; a restart that goes on from the file; data-plan balloons and
 * hang-up; damaged and unwritable files; and the traffic window's second line. A tray-icon
 * observer records every balloon, so each test can check which warnings were shown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "history/calendar.h"
#include "platform/sim/sim_data_files.h"
#include "tests/scenario/modem_rig.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::int64_t kMinute = 60'000;

// Gives the day value the history uses for its rows and ranges; the parse result is taken as
// present, and every date passed in these tests is well formed.
std::int64_t day(const char* iso) { return *parseIsoDate(iso); }

// The main window on virtual time with the simulated dial-up service and a program folder,
// the wall clock at `start`; every balloon is recorded.
struct HistoryRig : test_support::ConnectionRig {
    // Held by reference, so a second rig built on the same folder reads what the first one wrote,
    // as the restart and data-plan tests need.
    sim::SimDataFiles& files;
    std::vector<std::string> shown; // every balloon's text, in UTF-8
    std::uint64_t rate = 0;         // received each second by the connection run() moves

    // By default the clock starts at noon on 2026-12-13, and one empty second runs before the test
    // acts.
    explicit HistoryRig(sim::SimDataFiles& folder, const char* start = "2026-12-13",
                        std::int32_t msOfDay = 12 * 3600'000, bool firstTick = true)
        : files(folder) {
        // Set before anything reads or writes the traffic file, so the log uses this folder from
        // its first access.
        platform.files = &files;
        loop.setLocalTime({day(start), msOfDay});
        form.CreateForm2();
        // A price of 3 is what the money check below relies on: 1 024 000 bytes cost 3.0.
        form.Edit5.setText("3");
        form.Edit7.setText("0");
        // The first tick sees no connection, so a connection injected afterwards counts from zero;
        // the restart test skips this tick so its surviving connection is already up at the first
        // tick.
        if (firstTick) loop.runFor(1000); // no connection was up before the start
        // The icon notifies on every change, so the balloon serial is compared with the last one
        // recorded to keep each balloon from being stored twice.
        form.CoolTrayIcon1.addObserver([this] {
            const TrayIcon::Balloon& b = form.CoolTrayIcon1.balloon();
            if (b.serial == seen_) return;
            seen_ = b.serial;
            shown.push_back(toUtf8(b.text));
        });
    }

    // Another program's connection at a steady rate, from the next tick on.
    ConnectionHandle connect(std::uint64_t receivedPerSecond) {
        const ConnectionHandle h = dialup.injectConnection("Other", 0, 0);
        rate = receivedPerSecond;
        // Adds one second's bytes at once, so the next tick already sees the rate.
        pump(h);
        return h;
    }
    // `ms` of virtual time, the connection `h` receiving its rate (and sending a tenth).
    void run(ConnectionHandle h, std::int64_t ms) {
        // Runs whole seconds and tops the counters up after each tick; for example, run(h, 2 *
        // kMinute) at 20'000 adds 120 times 2'000 sent and 20'000 received.
        for (std::int64_t t = 0; t < ms; t += 1000) {
            loop.runFor(1000);
            pump(h);
        }
    }
    // Parses the file as written, not the history in memory, so the file itself is what gets
    // checked; the skipped-row count is dropped here, and damaged rows are checked through their
    // balloon instead.
    TrafficTotals saved(std::int64_t from = 0, std::int64_t to = 1 << 30) {
        int skipped = 0;
        return TrafficHistory::fromCsv(files.files[TrafficLog::kFileName], skipped).total(from, to);
    }
    // What the form's samples have counted so far; the tests compare the file and the day rows
    // against this figure.
    std::uint64_t countedByTheSample() const { return form.SentBase + form.RecvBase; }
    std::uint64_t statisticsTotal() {
        return dialup.statistics().totalSent() + dialup.statistics().totalReceived();
    }

private:
    // Sent is a tenth of received, so a rate of 100'000 adds 110'000 bytes a second, the figure
    // the kill test multiplies by 31.
    void pump(ConnectionHandle h) { dialup.addBytes(h, rate / 10, rate); }
    int seen_ = 0;
};

// Whatever the clock and the connections do, the days hold exactly what the samples counted.
TEST(TrafficHistory, DayRowsAddUpToTheConnectionsWithNoByteTwice) {
    // Each case starts at its own time of day, acts on the rig, and lists the day rows it must
    // leave; "across midnight" starts 90 s before midnight, so its three minutes span two days.
    const struct {
        const char* name;
        std::int32_t startMs;
        std::function<void(HistoryRig&)> act;
        std::vector<const char*> days;
    } cases[] = {
        {"across midnight", 24 * 3600'000 - 90'000,
         [](HistoryRig& r) { r.run(r.connect(10'000), 3 * kMinute); },
         {"2026-12-13", "2026-12-14"}},
        {"a new pppd after a drop, counters from 0 again", 12 * 3600'000,
         [](HistoryRig& r) {
             const ConnectionHandle first = r.connect(20'000);
             r.run(first, 2 * kMinute);
             // The replacement connection's counters start again from 0, so the history must add
             // the new totals rather than take their difference from the old ones.
             r.dialup.dropConnection(first);
             r.loop.runFor(2000);
             r.run(r.connect(5'000), 2 * kMinute);
         },
         {"2026-12-13"}},
        {"another connection takes the first place and gives it back", 12 * 3600'000,
         [](HistoryRig& r) {
             const ConnectionHandle first = r.connect(20'000);
             r.run(first, kMinute);
             // The last argument makes this connection take the first place, as the case name
             // says; its 7000 bytes must not be counted twice when the first connection comes
             // back.
             const ConnectionHandle second = r.dialup.injectConnection("Second", 0, 0, true);
             r.dialup.addBytes(second, 0, 7000);
             r.run(first, kMinute); // the first keeps counting behind the second
             r.dialup.dropConnection(second);
             r.run(first, kMinute);
         },
         {"2026-12-13"}},
    };
    for (const auto& c : cases) {
        sim::SimDataFiles folder;
        HistoryRig rig(folder, "2026-12-13", c.startMs);
        // Each connection's totals since it began, as its last sample read them.
        std::map<ConnectionHandle, std::uint64_t> lastSample;
        // Runs the form's own tick first, then records the tracked connection's cumulative total,
        // so the last value for each handle is everything that connection carried.
        rig.form.TimerStatus.onTimer = [&rig, &lastSample] {
            rig.form.TimerStatusTimer();
            if (rig.form.TrackedHandle == 0 || !rig.form.dialUpConnected()) return;
            const ConnectionStatistics& statistics = rig.dialup.statistics();
            lastSample[rig.form.TrackedHandle] = statistics.totalSent() + statistics.totalReceived();
        };
        c.act(rig);
        // Forces the file to be written before it is parsed back.
        rig.form.SaveSettings();
        std::vector<std::string> days;
        for (const DayTraffic& d : rig.form.trafficLog().history().days()) days.push_back(isoDate(d.day));
        EXPECT_THAT(days, ::testing::ElementsAreArray(c.days)) << c.name;
        const TrafficTotals all = rig.saved();
        std::uint64_t connections = 0;
        for (const auto& [handle, bytes] : lastSample) connections += bytes;
        EXPECT_EQ(all.bytes(), connections) << c.name;
        EXPECT_GT(all.bytes(), 0u) << c.name;
        // The tolerance allows for money being written to four decimal places in each day row.
        EXPECT_NEAR(all.money, 3.0 * static_cast<double>(all.bytes()) / 1024000.0, 1e-3) << c.name;
        // No plan is set, so no balloon is expected.
        EXPECT_THAT(rig.shown, IsEmpty()) << c.name;
    }
}

// The runs last 17, 20, 23, 26 and 29 s; after each, the file may lag the count by at most 31 s at
// 110'000 bytes a second, that is, half a minute plus one tick.
TEST(TrafficHistory, AKilledProgramLosesAtMostHalfAMinute) {
    sim::SimDataFiles folder;
    HistoryRig rig(folder);
    const ConnectionHandle h = rig.connect(100'000);
    for (int minute = 0; minute < 5; ++minute) {
        rig.run(h, 17'000 + minute * 3000);
        // Killed here: only the file is left.
        EXPECT_GE(rig.saved().bytes() + 31 * 110'000, rig.countedByTheSample()) << minute;
    }
}

TEST(TrafficHistory, ARestartMidDayGoesOnFromTheFileWithoutCountingTheRunningConnectionAgain) {
    sim::SimDataFiles folder;
    std::uint64_t before = 0;
    {
        // The first program runs three minutes and exits through Exit1Click, which leaves its
        // totals in the shared folder.
        HistoryRig first(folder);
        first.run(first.connect(50'000), 3 * kMinute);
        first.form.Exit1Click();
        before = first.saved().bytes();
        ASSERT_GT(before, 0u);
    }
    HistoryRig second(folder, "2026-12-13", 13 * 3600'000, false);
    // The connection outlived the program: up at its first tick with all its bytes so far.
    const ConnectionHandle h = second.dialup.injectConnection("Other", 0, 0);
    // The connection's counters already hold traffic when the program starts, so the new program
    // must take them as its base, not as new bytes.
    second.dialup.addBytes(h, before / 10, before);
    second.loop.runFor(1000);
    ASSERT_EQ(second.form.TrackedHandle, h);
    // Only growth beyond this base may be added to the day row read from the file.
    const std::uint64_t atStart = second.statisticsTotal();
    second.rate = 50'000;
    second.run(h, 2 * kMinute);
    second.form.SaveSettings();
    EXPECT_EQ(second.saved(day("2026-12-13"), day("2026-12-13")).bytes(), before + second.statisticsTotal() - atStart);
}

TEST(DataPlan, BalloonsAt80And100PercentOncePerPeriodAndAgainInTheNext) {
    sim::SimDataFiles folder;
    // Starts at 23:50 on the 9th, so the plan's renewal on the 10th falls inside the run.
    HistoryRig rig(folder, "2026-12-09", 24 * 3600'000 - 10 * kMinute);
    rig.form.planAllowanceEdit.setText("5");
    rig.form.planRenewalEdit.setText("10");
    const ConnectionHandle h = rig.connect(10'000); // 11 kB a second: 5 MB in 455 s
    // 540 s at 11 kB a second passes both the 80 % mark (about 364 s) and the 100 % mark (455 s)
    // before midnight.
    rig.run(h, 9 * kMinute);
    EXPECT_THAT(rig.shown, ElementsAre(HasSubstr("Израсходовано 80% трафика по тарифу: 4,0 из 5,0 МБайт."),
                                       HasSubstr("Трафик по тарифу израсходован: 5,0 из 5,0 МБайт.")));
    EXPECT_THAT(rig.dialup.hangUps, IsEmpty()); // only a warning
    rig.run(h, 2 * kMinute);                    // the 10th: a new period
    EXPECT_EQ(rig.shown.size(), 2u);
    // About 420 s into the new period: past 364 s but short of 455 s, so only the 80 % balloon
    // comes again.
    rig.run(h, 6 * kMinute);
    EXPECT_EQ(rig.shown.size(), 3u);
    EXPECT_THAT(rig.shown.back(), HasSubstr("80%"));
    // Holds the start of the period and the last level warned, which a restart reads back.
    EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "LimitWarned"), "2026-12-10 80");

    // A restart in the same period does not tell 80 % again.
    HistoryRig again(folder, "2026-12-10", 12 * 3600'000);
    // The stored mark is what keeps the 80 % balloon from repeating after the restart.
    again.storeSetting("LimitWarned", "2026-12-10 80");
    again.storeSetting("Limit", "5");
    again.storeSetting("LimitDay", "10");
    again.form.ApplyStoredSettings();
    again.run(again.connect(1'000), kMinute);
    EXPECT_THAT(again.shown, IsEmpty());
}

TEST(DataPlan, HangsUpAt100PercentAsDisconnectDoesWhenAskedTo) {
    sim::SimDataFiles folder;
    HistoryRig rig(folder);
    // The allowance takes the comma as the decimal separator, so 1,5 MB means one and a half.
    rig.form.planAllowanceEdit.setText("1,5");
    rig.form.planHangUpCheck.setChecked(true);
    // Ticking the box stores its setting at once.
    EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "LimitOff"), "On");
    EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "Limit"), "1,5");
    // N19 starts a connection of the program's own, which the form then tracks.
    rig.form.N19.click();
    rig.loop.runFor(3000);
    const ConnectionHandle h = rig.form.TrackedHandle;
    ASSERT_NE(h, 0u);
    // At 110'000 bytes a second, 1,5 MB is used within about 14 s, so three minutes are well past
    // the limit.
    rig.rate = 100'000;
    rig.run(h, 3 * kMinute);
    EXPECT_THAT(rig.dialup.hangUps, ElementsAre(h));
    EXPECT_THAT(rig.shown.back(), HasSubstr("соединение разорвано"));
    EXPECT_FALSE(rig.form.dialUpConnected());
    // After the hang-up, N19 is visible again, as it is after a disconnect.
    EXPECT_TRUE(rig.form.N19.visible());
}

TEST(TrafficHistory, ADamagedFileKeepsItsGoodRowsWithOneBalloon) {
    sim::SimDataFiles folder;
    folder.files[TrafficLog::kFileName] =
        "date,received,sent,money\n2026-12-11,1000,100,0.1000\n2026-12-1\xff,5,5,0\n#\n2026-12-12,2000,200,0.2000\n";
    HistoryRig rig(folder);
    rig.run(rig.connect(1000), kMinute);
    rig.form.SaveSettings();
    EXPECT_THAT(rig.shown, ElementsAre("В файле истории трафика traffic-history.csv пропущены повреждённые строки: 2."));
    const std::string text = folder.files[TrafficLog::kFileName];
    EXPECT_THAT(text, ::testing::StartsWith("date,received,sent,money\n2026-12-11,1000,100,0.1000\n"
                                            "2026-12-12,2000,200,0.2000\n2026-12-13,"));
}

TEST(TrafficHistory, AReadOnlyFolderIsToldOnceAndCountingGoesOnInMemory) {
    sim::SimDataFiles folder;
    // Writes keep being tried each time, but only one balloon is shown; the day total in memory
    // must still match the samples.
    folder.writable = false;
    HistoryRig rig(folder);
    const ConnectionHandle h = rig.connect(10'000);
    rig.run(h, 5 * kMinute);
    rig.form.SaveSettings();
    EXPECT_THAT(rig.shown, ElementsAre(HasSubstr("Историю трафика не удаётся записать в файл traffic-history.csv")));
    EXPECT_GT(folder.writes, 5);
    EXPECT_EQ(rig.form.trafficLog().history().dayTotal(day("2026-12-13")).bytes(), rig.countedByTheSample());

    folder.writable = true; // the folder is writable again: all of it is written
    rig.run(h, kMinute);
    rig.form.SaveSettings();
    EXPECT_EQ(rig.saved().bytes(), rig.countedByTheSample());
    EXPECT_EQ(rig.shown.size(), 1u);
}

TEST(TrafficWindow, TheSecondLineShowsTodayAndThePlanOnlyWhenAskedFor) {
    sim::SimDataFiles folder;
    // 300 MB on the 10th plus 1,5 MB today: with a 1000 MB plan renewed on the 10th, that is 301,5
    // of 1000, shown as 30 %.
    folder.files[TrafficLog::kFileName] = "2026-12-10,300000000,0,0\n2026-12-13,1500000,0,0\n";
    HistoryRig rig(folder);
    TForm2& window = *rig.form.Form2;
    const Bounds design = window.Form2.bounds();
    EXPECT_EQ(design.height, 31);
    EXPECT_FALSE(window.todayLine.visible());

    rig.form.planAllowanceEdit.setText("1000");
    rig.form.planRenewalEdit.setText("10");
    rig.form.dayLineCheck.setChecked(true);
    EXPECT_EQ(rig.registry.text(RegistryRoot::CurrentUser, "Software\\Korvelin\\StrKey", "DayLine"), "On");
    // With the second line shown, the window grows from 31 to 44 pixels tall at the same place.
    EXPECT_EQ(window.Form2.bounds(), (Bounds{design.left, design.top, 270, 44}));
    EXPECT_EQ(window.Panel1.bounds().height, 44);
    EXPECT_TRUE(window.todayLine.visible());
    EXPECT_EQ(toUtf8(window.todayLine.text()), "Сегодня: 1,500 МБайт, тариф: 30%");
    // Two seconds at 500'000 add to today's bytes, so the line must change.
    rig.run(rig.connect(500'000), 2000); // the line follows the counting
    EXPECT_NE(toUtf8(window.todayLine.text()), "Сегодня: 1,500 МБайт, тариф: 30%");

    rig.form.dayLineCheck.setChecked(false); // the window as it always was
    EXPECT_EQ(window.Form2.bounds(), design);
    EXPECT_EQ(window.Panel1.bounds().height, 31);
    EXPECT_FALSE(window.todayLine.visible());
}

} // namespace
} // namespace korvelin
