#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Days of the local calendar, counted from 1970-01-01 as the message loop's wall clock gives
// them, and the dates they stand for.
namespace korvelin {

struct CivilDate {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    bool operator==(const CivilDate&) const = default;
};

CivilDate civilFromDays(std::int64_t days);
std::int64_t daysFromCivil(const CivilDate& date);
int daysInMonth(int year, int month);

// "YYYY-MM-DD"; years 0 to 9999.
std::string isoDate(std::int64_t days);
// The day of an exact "YYYY-MM-DD" that names a real date; nothing for anything else.
std::optional<std::int64_t> parseIsoDate(std::string_view text);

// The first day of the plan's period that holds `day`, the plan renewing on `renewalDay`
// (1 to 31) of each month; in a month shorter than that it renews on the month's last day.
std::int64_t periodStart(std::int64_t day, int renewalDay);
// The first day of the period after the one that holds `day`.
std::int64_t nextPeriodStart(std::int64_t day, int renewalDay);

} // namespace korvelin
