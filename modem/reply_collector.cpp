#include "modem/reply_collector.h"

#include <algorithm>

namespace korvelin {
namespace {

// What sticks send of their own accord, at any moment: between a command's echo and its
// answer, right after it, or glued before an echo. Each is taken out of a reply before it
// is read, unless it is the very answer an exchange waits for.
constexpr std::string_view kUnsolicitedPrefixes[] = {
    "^RSSI:",      // Huawei E1550, E160, E173...: the signal level, every few seconds
    "^HCSQ:",      // Huawei E3372 and later: the signal of each radio
    "^BOOT:",      // Huawei: a keep-alive every few seconds
    "^MODE:",      // Huawei: the system mode and submode whenever they change
    "^DSFLOWRPT:", // Huawei: the data counters, every two seconds while connected
    "^SRVST:",     // Huawei: the service state
    "^SIMST:",     // Huawei: the SIM state
    "^CEND:",      // Huawei: a call (data or voice) ended
    "^CONN:",      // Huawei: a call connected
    "^ORIG:",      // Huawei: a call started
    "^CONF:",      // Huawei: a call is being set up
    "^NWTIME:",    // Huawei: the network's time
    "^CSNR:",      // Huawei: the signal's RSCP and Ec/Io ("^CSNR:-93,-23")
    "^RSSILVL:",   // Huawei: the signal level on sticks that report it so
    "^STIN:",      // Huawei: the SIM toolkit has a menu or a request ("^STIN: 7, 0, 0")
    "^SMMEMFULL:", // Huawei: the message store is full
    "^NDISSTAT:",  // Huawei sticks in NDIS mode: the data link came up or went down
    "+ZUSIMR:",    // ZTE MF626, MF627...: repeated every 2 s until AT+CPMS is sent
    "+ZPASR:",     // ZTE: the network type changed
    "+ZDONR:",     // ZTE: the operator's name
    "+ZEND",       // ZTE: the stick is ready after a power-up
    "+ZPSTM:",     // ZTE: the SIM toolkit asks for its main menu
    "+CREG:",      // any 3GPP stick after AT+CREG=1 or 2: registration reports
    "+CGREG:",     // likewise for the packet domain after AT+CGREG=1 or 2
    "+CMTI:",      // any stick: an SMS has been stored
    "+CDSI:",      // any stick: an SMS status report has been stored
    "+CUSD:",      // any stick: the network's USSD answer, which comes after the OK
    "RING",        // any stick: an incoming call
};

bool startsWithAny(std::string_view line, std::span<const std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return line.starts_with(p); });
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string_view afterPrefix(std::string_view line) {
    const auto colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

} // namespace

std::vector<std::string_view> completeLines(std::string_view reply) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\r' && reply[i] != '\n') continue;
        if (i > start) lines.push_back(reply.substr(start, i - start));
        start = i + 1;
    }
    return lines;
}

bool isErrorResult(std::string_view line) {
    return line == "ERROR" || line.starts_with("+CME ERROR:") || line.starts_with("+CMS ERROR:") ||
           line == "COMMAND NOT SUPPORT";
}

bool isFinalResult(std::string_view line) { return line == "OK" || isErrorResult(line); }

bool isUnsolicited(std::string_view line, std::span<const std::string_view> awaited) {
    return startsWithAny(line, kUnsolicitedPrefixes) && !startsWithAny(line, awaited);
}

Reply readReply(std::string_view received, std::string_view command, std::span<const std::string_view> awaited) {
    std::vector<std::string_view> all = completeLines(received);
    // Only what follows the command's own echo answers it, when the stick echoes.
    const auto echo = std::find(all.rbegin(), all.rend(), command);
    Reply reply;
    // A line still coming counts: its end may be the answer's beginning.
    reply.begun = echo != all.rend() || (!received.empty() && received.back() != '\r' && received.back() != '\n');
    for (auto it = echo == all.rend() ? all.begin() : echo.base(); it != all.end(); ++it) {
        if (isUnsolicited(*it, awaited)) continue;
        reply.begun = true;
        reply.lines.push_back(*it);
        if (!isFinalResult(*it)) continue;
        reply.final = *it;
        break;
    }
    return reply;
}

std::string_view Reply::answerLine(std::span<const std::string_view> prefixes) const {
    for (std::string_view line : lines)
        if (startsWithAny(line, prefixes)) return line;
    return {};
}

std::string Reply::answerText(std::span<const std::string_view> prefixes) const {
    if (!complete()) return {};
    auto first = lines.begin();
    if (!prefixes.empty()) {
        first = std::find_if(lines.begin(), lines.end(), [&](std::string_view l) { return startsWithAny(l, prefixes); });
        if (first == lines.end()) return {};
    }
    std::string text;
    for (auto it = first; it + 1 < lines.end(); ++it) {
        if (!text.empty()) text += "\r\n";
        text += *it;
    }
    return text + "\r\n\r\n" + std::string(final) + "\r\n";
}

std::string answerRest(std::string_view line) { return trimmed(afterPrefix(line)); }

std::vector<std::string> quotedFields(std::string_view text) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

std::vector<std::string> answerFields(std::string_view line) {
    std::vector<std::string> fields = quotedFields(afterPrefix(line));
    for (std::string& field : fields) field = trimmed(field);
    return fields;
}

} // namespace korvelin
