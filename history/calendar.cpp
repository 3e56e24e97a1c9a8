/*
 * Converts between day counts from 1970-01-01 and proleptic Gregorian dates, reads and writes days
 * as "YYYY-MM-DD", and finds a plan's monthly periods. Years are counted from March, so February
 * and its leap day end each year. periodStart and nextPeriodStart build on the conversions through
 * renewalIn, which moves a renewal day that is past a month's end onto the month's last day.
 */
#include "history/calendar.h"

#include <algorithm>

namespace korvelin {

// The proleptic Gregorian calendar in eras of 400 years, which repeat exactly.
CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468; // from 0000-03-01, so that a leap day ends its year
    // Floor division, so days before 0000-03-01 fall in era -1 rather than 0; 146097 is the number
    // of days in 400 years.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Day 0 traced: z is 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and
    // monthFromMarch 10, which gives 1970-01-01.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February belong to the March-based year before, so one is added back.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

std::int64_t daysFromCivil(const CivilDate& date) {
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Leap years follow the 4/100/400 rule: 2000 is a leap year and 1900 is not. month must be 1
    // to 12 to index kDays.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string isoDate(std::int64_t days) {
    const CivilDate d = civilFromDays(days);
    // Each field is zero-padded, so year 987 is written as "0987".
    char text[11] = {
        static_cast<char>('0' + d.year / 1000 % 10), static_cast<char>('0' + d.year / 100 % 10),
        static_cast<char>('0' + d.year / 10 % 10),   static_cast<char>('0' + d.year % 10),
        '-',
        static_cast<char>('0' + d.month / 10),       static_cast<char>('0' + d.month % 10),
        '-',
        static_cast<char>('0' + d.day / 10),         static_cast<char>('0' + d.day % 10),
        '\0'};
    return text;
}

std::optional<std::int64_t> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto number = [text](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    // The month is checked before daysInMonth, which needs 1 to 12; "2023-02-29" then fails on the
    // day.
    if (!year || !month || !day || *month < 1 || *month > 12) return std::nullopt;
    if (*day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    return daysFromCivil({*year, *month, *day});
}

namespace {

// The day of `year`-`month` on which a plan renewing on `renewalDay` renews.
std::int64_t renewalIn(int year, int month, int renewalDay) {
    // A renewal day of 31 falls on 30 April, and on 29 February in 2024.
    return daysFromCivil({year, month, std::min(renewalDay, daysInMonth(year, month))});
}

} // namespace

std::int64_t periodStart(std::int64_t day, int renewalDay) {
    renewalDay = std::clamp(renewalDay, 1, 31);
    const CivilDate d = civilFromDays(day);
    const std::int64_t thisMonth = renewalIn(d.year, d.month, renewalDay);
    // With renewal day 15, 2024-03-20 starts on 2024-03-15; 2024-03-10 is before that, so its
    // period began on 2024-02-15.
    if (thisMonth <= day) return thisMonth;
    return d.month == 1 ? renewalIn(d.year - 1, 12, renewalDay) : renewalIn(d.year, d.month - 1, renewalDay);
}

std::int64_t nextPeriodStart(std::int64_t day, int renewalDay) {
    renewalDay = std::clamp(renewalDay, 1, 31);
    // Steps on from the period's start, which may lie in the previous month: 2024-03-10 with
    // renewal day 15 gives 2024-02-15, then 2024-03-15.
    const CivilDate start = civilFromDays(periodStart(day, renewalDay));
    return start.month == 12 ? renewalIn(start.year + 1, 1, renewalDay)
                             : renewalIn(start.year, start.month + 1, renewalDay);
}

} // namespace korvelin
