// The traffic history file: any text reads without harm, every row kept is a real date with
// counts and an amount, and what is written reads back as the same days with nothing skipped,
// writing the same text again.
#include <cstdlib>
#include <string_view>

#include "history/traffic_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvelin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int skipped = 0;
    const TrafficHistory read = TrafficHistory::fromCsv(text, skipped);
    if (skipped < 0) std::abort();
    for (std::size_t i = 1; i < read.days().size(); ++i)
        if (read.days()[i - 1].day >= read.days()[i].day) std::abort();
    for (const DayTraffic& d : read.days())
        if (!(d.totals.money >= 0)) std::abort();

    const std::string written = read.toCsv();
    int skippedAgain = -1;
    const TrafficHistory again = TrafficHistory::fromCsv(written, skippedAgain);
    if (skippedAgain != 0 || again.days().size() != read.days().size()) std::abort();
    for (std::size_t i = 0; i < read.days().size(); ++i) {
        const DayTraffic& a = read.days()[i];
        const DayTraffic& b = again.days()[i];
        if (a.day != b.day || a.totals.received != b.totals.received || a.totals.sent != b.totals.sent) std::abort();
        if (std::abs(a.totals.money - b.totals.money) > 0.00005 + a.totals.money * 1e-15) std::abort();
    }
    if (again.toCsv() != written) std::abort();
    return 0;
}
