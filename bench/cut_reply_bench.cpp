// CutReply on the replies it meets: a typical short answer, and a 64 KiB buffer (the worst a
// receive event can hand over) with the marker near its end.
#include <benchmark/benchmark.h>

#include <string>

#include "modem/cut_reply.h"

namespace {

using korvelin::CutReply;
using korvelin::CutVariant;

void CutTypicalReply(benchmark::State& state) {
    const std::string reply = "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(CutReply(CutVariant::F, reply, "Q:", ","));
}
BENCHMARK(CutTypicalReply);

void CutLargeBuffer(benchmark::State& state) {
    const std::string tail = "\r\n+CUSD: 0,\"04110430043B0430043D0441\",72\r\n";
    std::string buffer(64 * 1024 - tail.size(), 'x');
    buffer += tail;
    for (auto _ : state) benchmark::DoNotOptimize(CutReply(CutVariant::D, buffer, "D:", "\""));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(CutLargeBuffer);

} // namespace
