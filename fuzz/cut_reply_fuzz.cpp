// CutReply over any reply, marker and end, for each of its variants. A cut is always a piece
// of the reply, never longer than it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "modem/cut_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvelin;
    FuzzedDataProvider input(data, size);
    const auto variant = static_cast<CutVariant>(input.ConsumeIntegralInRange<int>(0, 7));
    const std::string marker = input.ConsumeRandomLengthString(16);
    const std::string end = input.ConsumeRandomLengthString(16);
    const std::string reply = input.ConsumeRemainingBytesAsString();
    const std::string cut = CutReply(variant, reply, marker, end);
    if (cut.size() > reply.size() || (!cut.empty() && reply.find(cut) == std::string::npos)) std::abort();
    return 0;
}
