/*
 * Keeps per-day traffic rows sorted by day, adds to them, sums spans of them, and converts them to
 * and from CSV text. add inserts rows in day order, and both total and the duplicate check in
 * fromCsv rely on that order. Parsing is strict, so a damaged or foreign row is rejected as a
 * whole rather than read in part.
 */
#include "history/traffic_history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "history/calendar.h"

namespace korvelin {
namespace {

// Money is kept to 4 decimals in the file: a day's many small sums lose nothing visible.
constexpr int kMoneyDecimals = 4;
// Equals 10 to the power kMoneyDecimals.
constexpr double kMoneyScale = 10000.0;
// More money than any day of any plan costs; keeps the figure exact in a double.
constexpr double kMoneyLimit = 1e12;

std::optional<std::uint64_t> parseCount(std::string_view text) {
    // More than 20 digits cannot fit in 64 bits; from_chars also fails on overflow and on any
    // sign.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be consumed, so "12x" is rejected.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits, and at most one point followed by digits: the form the file is written in.
std::optional<double> parseMoney(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !digits(whole) || !digits(fraction)) return std::nullopt;
    // A trailing point, as in "12.", is rejected; ".5" has already failed on its empty whole part.
    if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
    if (whole.size() > 13 || fraction.size() > 8) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Values of kMoneyLimit or more are refused, so 9999999999999 passes the length test but stops
    // here.
    if (error != std::errc() || end != text.data() + text.size() || !(value < kMoneyLimit)) return std::nullopt;
    return value;
}

std::string moneyText(double money) {
    // Held to whole ten-thousandths first, so that a value read back writes the same text.
    const double held = std::nearbyint(money * kMoneyScale) / kMoneyScale;
    char buffer[64];
    // For example, 0.12346 is held as 0.1235 and written as "0.1235".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, held, std::chars_format::fixed, kMoneyDecimals);
    if (error != std::errc()) return "0.0000";
    return std::string(buffer, end);
}

std::optional<DayTraffic> parseRow(std::string_view line) {
    std::string_view fields[4];
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = line.find(',', from);
        const bool last = i == 3;
        // Fields 0 to 2 must end at a comma and field 3 must not, so a row has exactly three
        // commas.
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        fields[i] = line.substr(from, last ? std::string_view::npos : comma - from);
        from = comma + 1;
    }
    const auto day = parseIsoDate(fields[0]);
    const auto received = parseCount(fields[1]);
    const auto sent = parseCount(fields[2]);
    const auto money = parseMoney(fields[3]);
    if (!day || !received || !sent || !money) return std::nullopt;
    return DayTraffic{*day, {*received, *sent, *money}};
}

} // namespace

void TrafficHistory::add(std::int64_t day, const TrafficTotals& more) {
    // Walks back from the end, since new counts mostly land on the newest day, and stops just
    // after the last row that is not later than day.
    auto at = days_.end();
    while (at != days_.begin() && std::prev(at)->day > day) --at;
    // When the day has no row, an empty one is inserted in sorted position; next keeps at pointing
    // just past it.
    if (at == days_.begin() || std::prev(at)->day != day) at = std::next(days_.insert(at, DayTraffic{day, {}}));
    TrafficTotals& totals = std::prev(at)->totals;
    totals.received += more.received;
    totals.sent += more.sent;
    totals.money += more.money;
}

TrafficTotals TrafficHistory::total(std::int64_t first, std::int64_t last) const {
    TrafficTotals sum;
    // Reads the newest rows first and stops at the first row older than first, skipping rows after
    // last; this needs days_ in ascending order.
    for (auto at = days_.rbegin(); at != days_.rend() && at->day >= first; ++at) {
        if (at->day > last) continue;
        sum.received += at->totals.received;
        sum.sent += at->totals.sent;
        sum.money += at->totals.money;
    }
    return sum;
}

std::string TrafficHistory::toCsv() const {
    std::string text(kHeader);
    text += '\n';
    text.reserve(text.size() + days_.size() * 48);
    for (const DayTraffic& d : days_) {
        text += isoDate(d.day);
        text += ',';
        text += std::to_string(d.totals.received);
        text += ',';
        text += std::to_string(d.totals.sent);
        text += ',';
        text += moneyText(d.totals.money);
        text += '\n';
    }
    return text;
}

TrafficHistory TrafficHistory::fromCsv(std::string_view text, int& skipped) {
    TrafficHistory history;
    skipped = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // saved by a Windows editor
        // A header line is skipped wherever it appears, not only as the first line.
        if (line.empty() || line == kHeader) continue;
        const std::optional<DayTraffic> row = parseRow(line);
        // binary_search works because add keeps days_ sorted, so the first row read for a day is
        // the one kept.
        const bool repeated = row && std::binary_search(history.days_.begin(), history.days_.end(), *row,
                                                        [](const DayTraffic& a, const DayTraffic& b) { return a.day < b.day; });
        if (!row || repeated) {
            ++skipped;
            continue;
        }
        // add places each row by its day, so rows that are out of order in the file still end up
        // sorted.
        history.add(row->day, row->totals);
    }
    return history;
}

} // namespace korvelin
