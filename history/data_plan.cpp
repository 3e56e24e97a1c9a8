/*
 * Measures a period's bytes against a plan's allowance and records which warning levels were
 * already given in the current period, with a text form for storing that state.
 */
#include "history/data_plan.h"

#include "history/calendar.h"

namespace korvelin {

double planPercent(const DataPlan& plan, std::uint64_t bytes) {
    if (!(plan.allowanceMb > 0)) return 0;
    // For example, 800,000,000 bytes against a 1000 MB allowance is 80.
    return static_cast<double>(bytes) / (plan.allowanceMb * 1e6) * 100.0;
}

int PlanWarnings::check(const DataPlan& plan, std::int64_t periodStart, std::uint64_t bytes) {
    // A new period start clears the levels already told, and this happens before the allowance
    // check.
    if (periodStart != period_) {
        period_ = periodStart;
        told_ = 0;
    }
    if (!(plan.allowanceMb > 0)) return 0;
    const double percent = planPercent(plan, bytes);
    const int level = percent >= 100 ? 100 : percent >= 80 ? 80 : 0;
    if (level <= told_) return 0;
    told_ = level;
    return level;
}

std::string PlanWarnings::text() const {
    if (told_ == 0) return {};
    return isoDate(period_) + " " + std::to_string(told_);
}

void PlanWarnings::restore(std::string_view text) {
    period_ = 0;
    told_ = 0;
    const auto day = parseIsoDate(text.substr(0, 10));
    const std::string_view level = text.size() > 11 ? text.substr(11) : std::string_view();
    // Only exactly "80" or "100", after a single space, is accepted.
    if (!day || text.size() < 11 || text[10] != ' ' || (level != "80" && level != "100")) return;
    period_ = *day;
    told_ = level == "80" ? 80 : 100;
}

} // namespace korvelin
