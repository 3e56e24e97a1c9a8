// FormatAmount on the figures the status tick writes every second (traffic with 3 decimals,
// speed and cost with 2), against printf's own fixed-point writing of the same values in
// the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "connection/amount.h"

namespace {

constexpr double kValues[] = {5368.70912, 2.675, 0.0049999, 1234567.891, -1.005, 0};

void FormatAmountTickFigures(benchmark::State& state) {
    for (auto _ : state)
        for (double value : kValues) {
            benchmark::DoNotOptimize(korvelin::FormatAmount(3, value, ','));
            benchmark::DoNotOptimize(korvelin::FormatAmount(2, value, ','));
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * std::size(kValues));
}
BENCHMARK(FormatAmountTickFigures);

void PrintfFixedPointBaseline(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state)
        for (double value : kValues) {
            std::snprintf(buffer, sizeof buffer, "%.3f", value);
            benchmark::DoNotOptimize(std::string(buffer));
            std::snprintf(buffer, sizeof buffer, "%.2f", value);
            benchmark::DoNotOptimize(std::string(buffer));
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * std::size(kValues));
}
BENCHMARK(PrintfFixedPointBaseline);

} // namespace
