// What the traffic history costs: its part of each status tick of a counting connection (the
// sample's totals into today's row, the half-minute write check, the plan's period total
// against its allowance), and reading a year of history from its file text. Budgets: a few
// microseconds a tick, under 10 ms for the year.
#include <benchmark/benchmark.h>

#include <string>

#include "app/form1.h"
#include "history/traffic_history.h"
#include "platform/sim/sim_data_files.h"
#include "platform/sim/sim_loop.h"
#include "platform/sim/sim_serial.h"

namespace {

using namespace korvelin;

// A year of days, each with a few hundred megabytes and its money.
std::string yearOfHistory() {
    TrafficHistory history;
    for (std::int64_t day = 20435; day < 20435 + 366; ++day)
        history.add(day, {static_cast<std::uint64_t>(day) * 9'137'421, static_cast<std::uint64_t>(day) * 813'777, 123.4567});
    return history.toCsv();
}

struct Machine {
    Machine() {
        files.files[TrafficLog::kFileName] = yearOfHistory();
        platform.files = &files;
        form.planAllowanceEdit.setText("5000");
        form.planRenewalEdit.setText("10");
        form.Edit5.setText("3");
        form.trafficLog().follow(0, 0);
        // No timer runs: the loop only moves the clock on, a second a tick.
        for (Timer* timer : form.timers()) timer->setEnabled(false);
    }
    sim::SimLoop loop;
    sim::SimSerialBus bus{loop};
    sim::SimSerialDevice serial{bus};
    sim::SimDataFiles files;
    Platform platform{loop, serial};
    TForm1 form{platform};
};

// The history's share of one tick: the totals grow a little each time, as a connection's do;
// the writes the log asks for every half minute of ticks fall in the measured time.
void HistoryShareOfTheStatusTick(benchmark::State& state) {
    Machine machine;
    std::uint64_t total = 0;
    for (auto _ : state) {
        total += 48'000;
        machine.loop.runFor(1000);
        machine.form.countTraffic(total / 8, total);
    }
}
BENCHMARK(HistoryShareOfTheStatusTick);

void LoadAYearOfHistory(benchmark::State& state) {
    const std::string text = yearOfHistory();
    for (auto _ : state) {
        int skipped = 0;
        benchmark::DoNotOptimize(TrafficHistory::fromCsv(text, skipped));
    }
}
BENCHMARK(LoadAYearOfHistory)->Unit(benchmark::kMicrosecond);

} // namespace
