#include "modem/cut_reply.h"

#include <array>

#include "app/text.h"

namespace korvelin {
namespace {

enum class EndRule { LastDelimiter, FirstText };

struct CutRule {
    int skip;
    int trim;
    EndRule end;
};

// Indexed by CutVariant, A to H.
constexpr std::array<CutRule, 8> kRules = {{
    {0, 6, EndRule::LastDelimiter},  // A: ATI device information
    {3, 5, EndRule::LastDelimiter},  // B: SMS text of AT+CMGR
    {4, 5, EndRule::LastDelimiter},  // C: AT+ZPAS? network type
    {6, 6, EndRule::LastDelimiter},  // D: USSD answer
    {3, 9, EndRule::LastDelimiter},  // E: AT+CPIN? and AT+CLCK states
    {3, 3, EndRule::LastDelimiter},  // F: AT+CSQ level
    {3, 15, EndRule::LastDelimiter}, // G: SMS sender
    {4, 5, EndRule::FirstText},      // H: AT+ZDON? operator
}};

std::int64_t lastDelimiter(std::string_view s, std::string_view delimiters) {
    const auto at = s.find_last_of(delimiters);
    return delimiters.empty() || at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

} // namespace

std::string CutReply(CutVariant variant, std::string_view reply, std::string_view marker,
                     std::string_view end) {
    const CutRule& rule = kRules[static_cast<std::size_t>(variant)];
    const std::int64_t p = pos(marker, reply);
    const std::int64_t e = rule.end == EndRule::FirstText ? pos(end, reply) : lastDelimiter(reply, end);
    return copy(reply, p + rule.skip, e - p - rule.trim);
}

} // namespace korvelin
