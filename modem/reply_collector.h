#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin {

// A reply still without its final result when its wait ends gets at most this much longer to
// come to its end: real sticks answer a few hundred ms late now and then, and in two reads.
inline constexpr std::int32_t kLateReplyWaitMs = 2500;

// The reply buffer keeps only the latest chunk a receive event read, so a reply that comes in
// several chunks, or late, is gathered here for the one exchange that waits for it.
class ReplyCollector {
public:
    // Forgets what came before and gathers from now on.
    void start() {
        text_.clear();
        active_ = true;
    }
    void stop() { active_ = false; }
    bool active() const { return active_; }
    // Every chunk read from the port; kept only while gathering. A modem that keeps talking
    // while nobody reads an answer leaves at most the newest kLimit bytes behind.
    void add(std::string_view chunk) {
        if (!active_) return;
        text_ += chunk;
        if (text_.size() > kLimit) text_.erase(0, text_.size() - kLimit);
    }
    const std::string& text() const { return text_; }

    static constexpr std::size_t kLimit = 64 * 1024;

private:
    std::string text_;
    bool active_ = false;
};

// The complete lines of a reply, in order: each ended by CR or LF, empty ones left out. A last
// line still without its end is not complete yet and not given.
std::vector<std::string_view> completeLines(std::string_view reply);

// A line that ends a command's reply: OK, ERROR, +CME ERROR: n, +CMS ERROR: n, or Huawei's
// refusal of a command it does not know.
bool isFinalResult(std::string_view line);
bool isErrorResult(std::string_view line);

// A line the stick sends of its own accord, by the table of prefixes real sticks use; a line
// whose prefix is among `awaited` (the answer an exchange waits for, e.g. "+CUSD:") is kept.
bool isUnsolicited(std::string_view line, std::span<const std::string_view> awaited = {});

// A command's reply as one reader makes it out of everything received since the command was
// written: the echo and what came before it dropped, unsolicited lines taken out.
struct Reply {
    std::vector<std::string_view> lines; // what is left, the final result included
    std::string_view final;              // the final result line; empty while it has not come
    bool begun = false;                  // anything of the reply came (its echo counts)

    bool complete() const { return !final.empty(); }
    bool failed() const { return complete() && isErrorResult(final); }
    // The first line that starts with one of `prefixes`; empty when none did.
    std::string_view answerLine(std::span<const std::string_view> prefixes) const;
    // The answer as a stick frames it, from the line with one of `prefixes` (from the first
    // line when none are given) to the final result: "line\r\n...\r\n\r\nOK\r\n". Empty while
    // the reply is not complete or has no such line; the cuts of the values run on it.
    std::string answerText(std::span<const std::string_view> prefixes) const;
};
Reply readReply(std::string_view received, std::string_view command,
                std::span<const std::string_view> awaited = {});

// The text of an answer line after its prefix ("+CPIN: SIM PIN" -> "SIM PIN"), trimmed.
std::string answerRest(std::string_view line);
// The fields of a line split at the commas outside double quotes, without the quotes.
std::vector<std::string> quotedFields(std::string_view text);
// The fields of an answer line after its prefix, split at the commas outside quotes, each
// trimmed and without its quotes: +ZPAS: "3G","CS_PS" -> 3G, CS_PS.
std::vector<std::string> answerFields(std::string_view line);

} // namespace korvelin
