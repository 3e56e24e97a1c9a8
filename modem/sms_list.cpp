// The messages window's exchanges: the listing of every message on the SIM, and the deletion
// of one by its index.
#include "modem/sms_list.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/form1.h"
#include "app/text.h"
#include "modem/gsm_codec.h"
#include "modem/reply_collector.h"
#include "modem/sms.h"
#include "modem/sms_exchange.h"
#include "modem/ussd.h"

namespace korvelin {
namespace {

constexpr std::string_view kListCommand = "AT+CMGL=\"ALL\"";

// A full SIM lists in a second or two; a stick that has said nothing in this long will not.
constexpr std::int32_t kListWaitMs = 8000;

// One line of a reply with where it sits: its text runs from `start` to `end` (its CR or LF).
struct RawLine {
    std::size_t start;
    std::size_t end;
    std::string_view text;
};

// The complete lines, empty ones included: CR LF, a lone CR or a lone LF ends a line.
std::vector<RawLine> rawLines(std::string_view s) {
    std::vector<RawLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        lines.push_back({start, i, s.substr(start, i - start)});
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

// What follows the last echo of the listing command, or all of it when the echo is off.
std::string_view afterListEcho(std::string_view received) {
    const std::string echo = std::string(kListCommand) + "\r";
    const auto at = received.rfind(echo);
    return at == std::string_view::npos ? received : received.substr(at + echo.size());
}

bool isNumber(std::string_view s) { return !s.empty() && s.size() <= 9 && consistsOf(s, "0123456789"); }

// A message's header: "+CMGL: <index>,<status>,..." with the status of text mode ("REC
// UNREAD" and the others) and the address after it, or with the number of PDU mode and the
// PDU's length last. A line of a message text that merely starts so is no header.
std::optional<int> headerIndex(std::string_view line) {
    if (!line.starts_with("+CMGL:")) return std::nullopt;
    const std::vector<std::string> fields = answerFields(line);
    if (fields.size() < 3 || !isNumber(fields[0])) return std::nullopt;
    static constexpr std::string_view kStatuses[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};
    const bool text = std::find(std::begin(kStatuses), std::end(kStatuses), fields[1]) != std::end(kStatuses) &&
                      fields.size() >= 4;
    const bool pdu = fields[1].size() == 1 && fields[1][0] >= '0' && fields[1][0] <= '3' && isNumber(fields.back());
    if (!text && !pdu) return std::nullopt;
    std::int32_t index = 0;
    IsInteger(fields[0], &index);
    return index;
}

// In PDU mode the status is a number (0 unread) and the message a DELIVER PDU in hex.
ListedSms listedOf(int index, std::string_view header, std::string_view body) {
    const std::vector<std::string> fields = answerFields(header);
    ListedSms out;
    out.index = index;
    const std::string status = fields.size() > 1 ? fields[1] : "";
    out.unread = status == "REC UNREAD" || status == "0";
    const bool pdu = !status.empty() && consistsOf(status, "0123456789");
    if (pdu) {
        const std::string_view hex = body.substr(0, body.find_first_of("\r\n"));
        if (const std::optional<SmsDeliver> message = decodeSmsDeliver(hex)) {
            out.sender = message->sender;
            out.text = message->text;
            out.time = message->time;
            return out;
        }
        out.text = std::string(body);
        return out;
    }
    SmsReply reply;
    reply.sender = fields.size() > 2 ? fields[2] : "";
    out.sender = shownSender(reply);
    out.time = fields.size() > 4 ? fields[4] : "";
    const std::string decoded = decodeIfUcs2(body);
    out.text = decoded.empty() ? std::string(body) : decoded;
    return out;
}

// The lines of a message's text, less the empty lines that frame the reply and a line the
// stick sent of its own accord between two messages (framed by an empty line before it).
std::size_t bodyEnd(const std::vector<RawLine>& lines, std::size_t first, std::size_t last) {
    while (last > first) {
        const RawLine& line = lines[last - 1];
        const bool framedUnsolicited =
            isUnsolicited(line.text) && last - 1 > first && lines[last - 2].text.empty();
        if (!line.text.empty() && !framedUnsolicited) break;
        --last;
    }
    return last;
}

// Whether the yy/MM/dd,hh:mm:ss head of a time stamp is all there.
bool readableTime(std::string_view time) {
    static constexpr std::string_view kShape = "00/00/00,00:00:00";
    if (time.size() < kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = time[i] >= '0' && time[i] <= '9';
        if (kShape[i] == '0' ? !digit : time[i] != kShape[i]) return false;
    }
    return true;
}

} // namespace

SmsListing parseSmsListing(std::string_view received) {
    const std::string_view reply = afterListEcho(received);
    const std::vector<RawLine> lines = rawLines(reply);
    // The reply runs to its last final line: a text may hold lines that look final. The echo
    // of another command after a final line ends it.
    std::optional<std::size_t> final;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (final && lines[i].text.starts_with("AT")) break;
        if (isFinalResult(lines[i].text)) final = i;
    }
    SmsListing listing;
    if (!final) return listing;
    const std::string_view finalLine = lines[*final].text;
    if (isErrorResult(finalLine)) {
        listing.state = SmsListing::State::Failed;
        listing.failure = std::string(finalLine);
        return listing;
    }
    listing.state = SmsListing::State::Listed;
    for (std::size_t i = 0; i < *final; ++i) {
        const std::optional<int> index = headerIndex(lines[i].text);
        if (!index) continue;
        std::size_t next = i + 1;
        while (next < *final && !headerIndex(lines[next].text)) ++next;
        const std::size_t end = bodyEnd(lines, i + 1, next);
        const std::string_view body =
            end > i + 1 ? reply.substr(lines[i + 1].start, lines[end - 1].end - lines[i + 1].start) : std::string_view();
        listing.messages.push_back(listedOf(*index, lines[i].text, body));
        i = next - 1;
    }
    return listing;
}

void sortNewestFirst(std::vector<ListedSms>& messages) {
    std::stable_sort(messages.begin(), messages.end(), [](const ListedSms& a, const ListedSms& b) {
        const bool ra = readableTime(a.time);
        const bool rb = readableTime(b.time);
        if (ra != rb) return ra;
        const std::string_view ta = std::string_view(a.time).substr(0, ra ? 17 : 0);
        const std::string_view tb = std::string_view(b.time).substr(0, rb ? 17 : 0);
        if (ta != tb) return ta > tb;
        return a.index > b.index;
    });
}

std::string smsFailureText(std::string_view finalLine) {
    struct Cause {
        int code;
        const char* text;
    };
    // 3GPP 27.005 3.2.5 (300 and up) and the network's causes of 24.011 that a send meets.
    static constexpr Cause kCauses[] = {
        {1, "номер не существует"},
        {8, "отправка запрещена оператором"},
        {10, "отправка запрещена"},
        {21, "сообщение отклонено сетью"},
        {27, "номер получателя недоступен"},
        {28, "получатель неизвестен сети"},
        {29, "сообщение отклонено сетью"},
        {30, "получатель неизвестен сети"},
        {38, "сеть не работает"},
        {41, "временный сбой сети"},
        {42, "сеть перегружена"},
        {47, "у сети нет ресурсов"},
        {50, "услуга не подключена"},
        {69, "услуга не поддерживается сетью"},
        {96, "неверное сообщение"},
        {300, "сбой модема"},
        {302, "операция не разрешена"},
        {303, "операция не поддерживается"},
        {304, "неверный параметр сообщения"},
        {305, "неверный параметр сообщения"},
        {310, "нет SIM-карты"},
        {311, "SIM-карта ждёт PIN-код"},
        {313, "сбой SIM-карты"},
        {314, "SIM-карта занята"},
        {316, "SIM-карта ждёт PUK-код"},
        {320, "сбой памяти"},
        {321, "нет сообщения с таким номером"},
        {322, "память SIM-карты заполнена"},
        {330, "не задан номер SMS-центра"},
        {331, "нет сети"},
        {332, "сеть не ответила вовремя"},
        {500, "неизвестная ошибка"},
    };
    constexpr std::string_view kCms = "+CMS ERROR:";
    if (!finalLine.starts_with(kCms)) return ansi("Модем ответил: ") + std::string(finalLine);
    const std::string code = answerRest(finalLine);
    std::int32_t n = -1;
    if (consistsOf(code, "0123456789") && IsInteger(code, &n))
        for (const Cause& c : kCauses)
            if (c.code == n) return ansi("Ошибка ") + code + ": " + ansi(c.text);
    return ansi("Ошибка ") + code;
}

SmsListing listMessages(TForm1& f) {
    SmsListing listing;
    listing.state = SmsListing::State::Failed;
    SmsExchange exchange(f);
    if (!exchange.ready()) {
        listing.failure = exchange.failure();
        return listing;
    }
    const std::optional<std::string> reply =
        exchange.ask(std::string(kListCommand) + "\r\n", kListWaitMs, [](std::string_view received) {
            return parseSmsListing(received).state != SmsListing::State::Pending;
        });
    if (!reply) {
        listing.failure = exchange.failure();
        return listing;
    }
    listing = parseSmsListing(*reply);
    if (listing.state == SmsListing::State::Failed) listing.failure = smsFailureText(listing.failure);
    if (listing.state == SmsListing::State::Pending) {
        listing.state = SmsListing::State::Failed;
        listing.failure = ansi(kSmsNoReply);
    }
    return listing;
}

bool deleteMessage(TForm1& f, int index, std::string* failure) {
    SmsExchange exchange(f);
    const std::string command = "AT+CMGD=" + std::to_string(index);
    std::string why = exchange.failure();
    if (exchange.ready()) {
        const std::optional<std::string> reply = exchange.ask(command + "\r\n", kCommandWaitMs, [&](std::string_view received) {
            return readReply(received, command).complete();
        });
        why = exchange.failure();
        if (reply) {
            const Reply result = readReply(*reply, command);
            if (result.complete() && !result.failed()) return true;
            why = result.complete() ? smsFailureText(result.final) : ansi(kSmsNoReply);
        }
    }
    if (failure) *failure = why;
    return false;
}

} // namespace korvelin
