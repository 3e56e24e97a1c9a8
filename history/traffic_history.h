#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The traffic and money of every day the program counted, across connections and runs.
namespace korvelin {

// What one day, or a span of days, counted. Money in the price's currency.
struct TrafficTotals {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    double money = 0;
    std::uint64_t bytes() const { return received + sent; }
    bool operator==(const TrafficTotals&) const = default;
};

struct DayTraffic {
    std::int64_t day = 0; // days since 1970-01-01 on the local calendar
    TrafficTotals totals;
    bool operator==(const DayTraffic&) const = default;
};

class TrafficHistory {
public:
    // The file's first line.
    static constexpr std::string_view kHeader = "date,received,sent,money";

    // Adds to the day's row, making it when missing. Counting goes forward in time, so the
    // newest day is found first.
    void add(std::int64_t day, const TrafficTotals& more);
    // Days with a row, oldest first.
    const std::vector<DayTraffic>& days() const { return days_; }
    // The sum over the days from `first` to `last`, both included.
    TrafficTotals total(std::int64_t first, std::int64_t last) const;
    TrafficTotals dayTotal(std::int64_t day) const { return total(day, day); }

    // The file's text: the header, then one row a day, oldest first, as
    // "2026-12-13,52428800,5242880,153.6000": bytes in full, money to 4 decimals with a point
    // whatever the locale, so that the file reads the same everywhere.
    std::string toCsv() const;
    // Reads the file's text. A row that is not a date, two counts and an amount (damaged, or
    // written by something else), or that repeats a day already read, is skipped and counted
    // in `skipped`; the rest is kept. The header and blank lines are passed over.
    static TrafficHistory fromCsv(std::string_view text, int& skipped);

private:
    std::vector<DayTraffic> days_;
};

} // namespace korvelin
