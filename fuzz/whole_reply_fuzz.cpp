// The whole-reply reader over any received text, read at once and in two reads: its lines are
// pieces of what came, in order, none of them unsolicited, only the last a final result; and a
// reply complete after the first read is the same reply after the second, as long as the
// second brings no new echo of the command. The quoted-field split loses nothing but quotes.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "modem/reply_collector.h"

namespace {

using namespace korvelin;

constexpr std::array<std::string_view, 3> kAwaited = {"+CUSD:", "+CMGS:", "^RSSI:"};

void check(bool condition) {
    if (!condition) std::abort();
}

// The last line that is the command's echo, as a pointer into the text; null when none is.
const char* lastEcho(std::string_view received, std::string_view command) {
    const char* echo = nullptr;
    for (std::string_view line : completeLines(received))
        if (line == command) echo = line.data();
    return echo;
}

void checkShape(const Reply& reply, std::string_view received, std::span<const std::string_view> awaited) {
    const char* after = received.data();
    for (std::size_t i = 0; i < reply.lines.size(); ++i) {
        const std::string_view line = reply.lines[i];
        check(line.data() >= after && line.data() + line.size() <= received.data() + received.size());
        check(line.find_first_of("\r\n") == std::string_view::npos);
        check(!isUnsolicited(line, awaited));
        check(isFinalResult(line) == (i + 1 == reply.lines.size() && reply.complete()));
        after = line.data() + line.size();
    }
    if (reply.complete()) {
        check(reply.final == reply.lines.back());
        const std::string text = reply.answerText({});
        const std::string end = "\r\n\r\n" + std::string(reply.final) + "\r\n";
        check(text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0);
    }
}

void checkFields(std::string_view text) {
    std::string joined;
    for (const std::string& field : quotedFields(text)) joined += field + ',';
    joined.pop_back();
    std::string unquoted;
    for (char c : text)
        if (c != '"') unquoted += c;
    check(joined == unquoted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t awaitedCount = input.ConsumeIntegralInRange<std::size_t>(0, kAwaited.size());
    const std::span<const std::string_view> awaited(kAwaited.data(), awaitedCount);
    const std::string command = input.ConsumeRandomLengthString(24);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::string_view received = text;

    const Reply whole = readReply(received, command, awaited);
    checkShape(whole, received, awaited);
    checkFields(received);

    // The same bytes in two reads, the first of them ending at one of eight places spread over
    // the text and moved by its length, so that a long input costs no more than a few reads.
    const std::size_t step = received.size() / 8 + 1;
    for (std::size_t split = 0; split < received.size(); split += step) {
        const std::string_view first = received.substr(0, split);
        const Reply early = readReply(first, command, awaited);
        if (!early.complete() || lastEcho(first, command) != lastEcho(received, command)) continue;
        check(early.lines == whole.lines && early.final.data() == whole.final.data());
    }
    return 0;
}
