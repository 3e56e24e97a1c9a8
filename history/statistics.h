#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/data_plan.h"
#include "history/traffic_history.h"

// What the statistics window shows, worked out from the history: the views only paint it.
// Texts are Windows-1251, figures in megabytes of 1,000,000 bytes with the locale's separator.
namespace korvelin {

struct StatisticsDay {
    std::int64_t day = 0;
    std::string label;   // the day of the month, "13"
    TrafficTotals totals;
    std::string hint;    // "13.12.2026: принято 12,345, отправлено 1,234 МБайт, 37,03 руб."
};

struct StatisticsMonth {
    std::string label;    // "12.2026"
    TrafficTotals totals;
    std::string received; // "512,300"
    std::string sent;
    std::string money;    // "153,60"
};

struct Statistics {
    static constexpr int kDays = 31;
    static constexpr int kMonths = 12;

    std::int64_t periodFirst = 0; // the plan's period (the calendar month without a plan)
    std::int64_t periodLast = 0;
    TrafficTotals period;
    double percent = 0;           // of the allowance; 0 without one; may pass 100
    std::string periodText;       // "Период 01.12–31.12: 512,3 из 1000,0 МБайт (51%), 153,60 руб."
    std::string todayText;        // "Сегодня: 12,345 МБайт, 37,03 руб."
    std::vector<StatisticsDay> days;     // the last kDays, oldest first, today last
    std::uint64_t dayScale = 1;          // the largest received or sent of a day: the chart's height
    std::vector<StatisticsMonth> months; // the last kMonths, oldest first, this month last
};

Statistics makeStatistics(const TrafficHistory& history, std::int64_t today, const DataPlan& plan, char separator);

} // namespace korvelin
