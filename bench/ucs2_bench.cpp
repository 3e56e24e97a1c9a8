// Ucs2HexToAnsi on the answers it meets: the longest USSD answer a network sends in UCS-2
// (91 characters, 364 hex digits), and a 64 KiB buffer of hex (the most one receive event
// hands over). Copying the same text is the baseline in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "modem/ussd.h"

namespace {

// "Баланс: 123.45 р." repeated up to the wanted length, in upper-case UCS-2 hex.
std::string russianHex(std::size_t digits) {
    const std::string unit = "04110430043B0430043D0441003A0020003100320033002E0034003500200440002E";
    std::string hex;
    while (hex.size() < digits) hex += unit;
    hex.resize(digits - digits % 4);
    return hex;
}

void Ucs2LongestUssdAnswer(benchmark::State& state) {
    const std::string hex = russianHex(364);
    for (auto _ : state) benchmark::DoNotOptimize(korvelin::Ucs2HexToAnsi(hex));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(hex.size()));
}
BENCHMARK(Ucs2LongestUssdAnswer);

void Ucs2LargeBuffer(benchmark::State& state) {
    const std::string hex = russianHex(64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(korvelin::Ucs2HexToAnsi(hex));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(hex.size()));
}
BENCHMARK(Ucs2LargeBuffer);

// The rule that decides whether to decode at all runs over the same text first.
void Ucs2CheckLargeBuffer(benchmark::State& state) {
    const std::string hex = russianHex(64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(korvelin::isUcs2Hex(hex));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(hex.size()));
}
BENCHMARK(Ucs2CheckLargeBuffer);

void CopyLargeBufferBaseline(benchmark::State& state) {
    const std::string hex = russianHex(64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(std::string(hex));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(hex.size()));
}
BENCHMARK(CopyLargeBufferBaseline);

} // namespace
