#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A monthly data plan: an allowance that renews on a day of the month, and what happens as
// the period's traffic reaches it.
namespace korvelin {

struct DataPlan {
    double allowanceMb = 0; // megabytes of 1,000,000 bytes, as the traffic window counts; 0: none
    int renewalDay = 1;     // 1 to 31
    bool hangUp = false;    // at 100 %: hang up as well as warn
};

// The warnings of one period: each level is told once in the period, also across restarts
// (the state is kept in the settings as text).
class PlanWarnings {
public:
    // The level the period's `bytes` have newly reached since the last call in the same
    // period: 80, 100, or 0 for none. Reaching both at once gives 100 alone.
    int check(const DataPlan& plan, std::int64_t periodStart, std::uint64_t bytes);

    // "YYYY-MM-DD 80": the period's first day and the highest level told in it.
    std::string text() const;
    // Anything that does not read leaves nothing told.
    void restore(std::string_view text);

private:
    std::int64_t period_ = 0;
    int told_ = 0;
};

// The period's use against the allowance in per cent, 0 without an allowance; not capped.
double planPercent(const DataPlan& plan, std::uint64_t bytes);

} // namespace korvelin
