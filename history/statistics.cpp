/*
 * Builds everything the statistics window shows from the history: the plan period, or the calendar
 * month, with its total; today's figures; one entry for each of the last 31 days; and one for each
 * of the last 12 calendar months. Megabytes are 1,000,000 bytes, and amounts use the given
 * separator.
 */
#include "history/statistics.h"

#include <algorithm>
#include <cmath>

#include "app/text.h"
#include "connection/amount.h"
#include "history/calendar.h"

namespace korvelin {
namespace {

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) * 0.000001; }

// n must be 0 to 99 to give two digit characters.
std::string twoDigits(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

std::string dayMonth(std::int64_t day) {
    const CivilDate d = civilFromDays(day);
    return twoDigits(d.day) + "." + twoDigits(d.month);
}

} // namespace

Statistics makeStatistics(const TrafficHistory& history, std::int64_t today, const DataPlan& plan, char separator) {
    Statistics s;
    const CivilDate now = civilFromDays(today);
    if (plan.allowanceMb > 0) {
        s.periodFirst = periodStart(today, plan.renewalDay);
        // The day before the next period starts is this period's last day.
        s.periodLast = nextPeriodStart(today, plan.renewalDay) - 1;
    } else {
        // Without an allowance, the period is the calendar month.
        s.periodFirst = daysFromCivil({now.year, now.month, 1});
        s.periodLast = s.periodFirst + daysInMonth(now.year, now.month) - 1;
    }
    // The sum runs from the first day up to today, not up to periodLast.
    s.period = history.total(s.periodFirst, today);
    s.percent = planPercent(plan, s.period.bytes());
    s.periodText = ansi("Период ") + dayMonth(s.periodFirst) + ansi("–") + dayMonth(s.periodLast) + ": " +
                   FormatAmount(1, megabytes(s.period.bytes()), separator);
    if (plan.allowanceMb > 0)
        s.periodText += ansi(" из ") + FormatAmount(1, plan.allowanceMb, separator) + ansi(" МБайт (") +
                        std::to_string(static_cast<long long>(std::floor(s.percent))) + "%)";
    else
        s.periodText += ansi(" МБайт");
    s.periodText += ", " + FormatAmount(2, s.period.money, separator) + ansi(" руб.");
    const TrafficTotals todays = history.dayTotal(today);
    s.todayText = ansi("Сегодня: ") + FormatAmount(3, megabytes(todays.bytes()), separator) + ansi(" МБайт, ") +
                  FormatAmount(2, todays.money, separator) + ansi(" руб.");

    // Covers thirty-one days, oldest first, ending with today.
    for (std::int64_t day = today - Statistics::kDays + 1; day <= today; ++day) {
        StatisticsDay d;
        d.day = day;
        d.totals = history.dayTotal(day);
        const CivilDate date = civilFromDays(day);
        d.label = std::to_string(date.day);
        d.hint = dayMonth(day) + "." + std::to_string(date.year) + ansi(": принято ") +
                 FormatAmount(3, megabytes(d.totals.received), separator) + ansi(", отправлено ") +
                 FormatAmount(3, megabytes(d.totals.sent), separator) + ansi(" МБайт, ") +
                 FormatAmount(2, d.totals.money, separator) + ansi(" руб.");
        // dayScale starts at 1, so 31 empty days still give a nonzero chart height.
        s.dayScale = std::max({s.dayScale, d.totals.received, d.totals.sent});
        s.days.push_back(std::move(d));
    }

    for (int back = Statistics::kMonths - 1; back >= 0; --back) {
        int year = now.year;
        int month = now.month - back;
        // Wraps into the previous year: in March, back 11 gives month -8, which becomes April of
        // last year.
        while (month < 1) {
            month += 12;
            --year;
        }
        const std::int64_t first = daysFromCivil({year, month, 1});
        StatisticsMonth m;
        m.label = twoDigits(month) + "." + std::to_string(year);
        // Each month is summed over its whole length, including days after today.
        m.totals = history.total(first, first + daysInMonth(year, month) - 1);
        m.received = FormatAmount(3, megabytes(m.totals.received), separator);
        m.sent = FormatAmount(3, megabytes(m.totals.sent), separator);
        m.money = FormatAmount(2, m.totals.money, separator);
        s.months.push_back(std::move(m));
    }
    return s;
}

} // namespace korvelin
