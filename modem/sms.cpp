// SMS: reading the messages stored on the SIM one by one, and deleting the read ones.
#include "modem/sms.h"

#include <algorithm>
#include <vector>

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"
#include "modem/gsm_codec.h"
#include "modem/reply_collector.h"
#include "modem/ussd.h"

namespace korvelin {
namespace {

constexpr std::string_view kStorageQuery = "AT+CPMS=\"SM\"";
constexpr const char* kNoMessages = "Новых сообщений нет !";
constexpr const char* kSmsTitle = "SMS";
constexpr const char* kFromLabel = "От кого:  ";
constexpr const char* kTextLabel = "Текст:  ";

// Each message is asked for, then shown for the balloon's full time before the next.
constexpr std::int32_t kMessageWaitMs = 500;
constexpr std::int32_t kBalloonWaitMs = 10000;

std::string cmgrCommand(int index) { return "AT+CMGR=" + std::to_string(index); }

// What follows the last echo of the command, or all of it when the echo is off.
std::string_view afterEcho(std::string_view received, int index) {
    const std::string echo = cmgrCommand(index) + "\r";
    const auto at = received.rfind(echo);
    return at == std::string_view::npos ? received : received.substr(at + echo.size());
}

// Where the reply's header line begins and where its final result line ends; nullopt while
// either is missing. Without a header the reply ends at its first result line.
struct ReplySpan {
    std::size_t header = std::string_view::npos;
    std::size_t end = 0;
};
// With a header, the text may hold lines that look final: the reply runs to the last final
// line before the echo of another command.
std::optional<ReplySpan> replySpan(std::string_view reply) {
    ReplySpan span;
    bool ended = false;
    for (std::string_view line : completeLines(reply)) {
        const auto offset = static_cast<std::size_t>(line.data() - reply.data());
        if (ended && line.starts_with("AT")) break;
        if (span.header == std::string_view::npos && line.starts_with("+CMGR:")) span.header = offset;
        if (!isFinalResult(line)) continue;
        span.end = offset + line.size();
        ended = true;
        if (span.header == std::string_view::npos) break;
    }
    if (!ended) return std::nullopt;
    return span;
}


// A header in PDU mode: "+CMGR: <stat>,[<alpha>],<length>", its status a number, not a quoted
// text.
bool isPduHeader(std::string_view header) {
    const std::size_t at = header.find_first_not_of(' ', 6);
    return at != std::string_view::npos && header[at] >= '0' && header[at] <= '9';
}

// A stick may put an unsolicited line, framed "\r\n<line>\r\n", between the header and the
// text or between the text and the result: it is taken out with its framing. A line inside
// the text stays, whatever it looks like: it is part of the message.
std::string withoutNoticesAround(std::string_view body) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = body.find("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back(body.substr(at));
            break;
        }
        lines.push_back(body.substr(at, end - at));
        at = end + 2;
    }
    const auto notice = [&](std::size_t i) { return !lines[i].empty() && isUnsolicited(lines[i]); };
    const auto blank = [&](std::size_t from, std::size_t to) {
        return std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to),
                           [](std::string_view l) { return l.empty(); });
    };
    for (std::size_t i = 1; i < lines.size();) {
        const bool edge = blank(0, i) || blank(i + 1, lines.size());
        if (!notice(i) || !edge || !lines[i - 1].empty()) {
            ++i;
            continue;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i - 1), lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
        i = 1;
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines[i];
    }
    return out;
}

std::string withoutLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

// Lets a reading own its menu items and the signal poll until it ends, however it ends.
class ReadingScope {
public:
    explicit ReadingScope(TForm1& f) : f_(f) { f_.smsReading = true; }
    ~ReadingScope() { f_.smsReading = false; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    TForm1& f_;
};

// The balloon's wait, as DelayWithMessages waits, but over at once when the reading's guard
// fails: a reading of many messages would otherwise hold the exit for up to ten seconds.
void showFor(MessageLoop& loop, const ExchangeGuard& guard, std::int32_t ms) {
    const std::uint32_t start = loop.tickCount();
    while (guard.holds() && static_cast<std::int64_t>(loop.tickCount() - start) <= ms)
        DelayWithMessages(loop, 0);
}

// The usual wait after a message's question, then, bounded by the late wait, until its reply
// has come to a final line and stayed quiet after it.
void awaitReply(MessageLoop& loop, const ExchangeGuard& guard, const ReplyCollector& reply, int index) {
    const std::uint32_t start = loop.tickCount();
    std::uint32_t lastByte = start;
    std::size_t seen = reply.text().size();
    while (guard.holds()) {
        const std::uint32_t now = loop.tickCount();
        const auto elapsed = static_cast<std::int64_t>(now - start);
        if (elapsed >= kMessageWaitMs) {
            const bool quiet = static_cast<std::int64_t>(now - lastByte) >= kSmsQuietMs;
            if (quiet && smsReplyComplete(reply.text(), index)) return;
            if (elapsed >= kMessageWaitMs + kLateReplyWaitMs) return;
        }
        DelayWithMessages(loop, 0);
        if (reply.text().size() != seen) {
            seen = reply.text().size();
            lastByte = loop.tickCount();
        }
    }
}

void endReading(TForm1& f) {
    setEnabled({&f.N11, &f.N12}, true);
    resumeSignalPoll(f);
}

} // namespace

// Senders of up to 12 characters are numbers and short codes as they came ("0420" is no
// letter); a longer one is decoded only when it is UCS-2 hex.
std::string shownSender(const SmsReply& reply) {
    if (reply.decoded || reply.sender.size() <= 12) return reply.sender;
    const std::string decoded = decodeIfUcs2(reply.sender);
    return decoded.empty() ? reply.sender : decoded;
}

std::string TextBefore(std::string_view text, std::string_view delimiter) {
    const std::int64_t d = pos(delimiter, text);
    return d == 0 ? std::string(text) : copy(text, 1, d - 1);
}

// A marker of several characters is looked for as a whole.
std::int64_t LastMarkerPos(std::string_view marker, std::string_view text) {
    if (marker.empty()) return 0;
    const auto at = text.rfind(marker);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::string CutFirstField(std::string_view text, std::string_view marker, std::string_view delimiter) {
    const std::string head = TextBefore(text, delimiter);
    const std::int64_t a = LastMarkerPos(marker, head);
    const std::int64_t d = pos(delimiter, text);
    if (a == 0 || d == 0) return {};
    return copy(text, a + 2, d - (a + 2));
}

std::string storageCount(std::string_view received) {
    for (std::string_view line : completeLines(received))
        if (line.starts_with("+CPMS:")) return CutFirstField(line, ":", ",");
    return {};
}

// The storage's size, the second field of the +CPMS line; 0 when no such line has come.
int storageSize(std::string_view received) {
    for (std::string_view line : completeLines(received)) {
        if (!line.starts_with("+CPMS:")) continue;
        const std::vector<std::string> fields = quotedFields(line.substr(6));
        std::int32_t size = 0;
        return fields.size() > 1 && IsInteger(fields[1], &size) && size > 0 ? size : 0;
    }
    return 0;
}

bool isEmptySlotReply(std::string_view received, int index) {
    const std::string_view reply = afterEcho(received, index);
    for (std::string_view line : completeLines(reply)) {
        if (line.starts_with("+CMGR:")) return false;
        // A bare OK (ZTE) or "invalid memory index" (3GPP 27.005, 321) says the slot is empty.
        if (isFinalResult(line)) return line == "OK" || line == "+CMS ERROR: 321";
    }
    return false;
}

bool smsReplyComplete(std::string_view received, int index) {
    return replySpan(afterEcho(received, index)).has_value();
}

std::optional<SmsReply> findSmsReply(std::string_view received, int index) {
    const std::string_view reply = afterEcho(received, index);
    const std::optional<ReplySpan> span = replySpan(reply);
    if (!span || span->header == std::string_view::npos) return std::nullopt;
    const std::string_view message = reply.substr(span->header, span->end - span->header);
    const std::size_t headerEnd = message.find_first_of("\r\n");
    const std::vector<std::string> fields = quotedFields(message.substr(0, headerEnd));
    SmsReply out;
    if (fields.size() > 1) out.sender = fields[1];
    // The text runs from the line after the header to the result line, whose framing CR LF
    // stays with it as the reply has it.
    std::size_t textStart = headerEnd;
    if (textStart < message.size() && message[textStart] == '\r') ++textStart;
    if (textStart < message.size() && message[textStart] == '\n') ++textStart;
    const std::size_t resultStart = message.find_last_of("\r\n") + 1;
    out.body = resultStart > textStart ? withoutNoticesAround(message.substr(textStart, resultStart - textStart)) : "";
    out.text = withoutLineEnds(out.body);
    if (isPduHeader(message.substr(0, headerEnd))) {
        // A stick in PDU mode (a Huawei that refused the text-mode setting) gives the message
        // as an SMS-DELIVER in hex on the line after the header.
        const std::string_view pdu = std::string_view(out.text).substr(0, out.text.find_first_of("\r\n"));
        if (const std::optional<SmsDeliver> message = decodeSmsDeliver(pdu)) {
            out.sender = message->sender;
            out.text = message->text;
            out.body = message->text;
            out.decoded = true;
        }
    }
    return out;
}

// "Прочитать входящие": asks for the storage's message count; Timer6 reads the messages.
void TForm1::N11Click() {
    Timer4.setEnabled(false);
    setEnabled({&N11, &N12}, false);
    smsReply.start();
    writeInSession(*this, std::string(kStorageQuery) + "\r\n");
    Timer6.setEnabled(true);
}

// Once, 500 ms after N11Click: takes the count and shows the messages one by one.
void TForm1::Timer6Timer() {
    Timer6.setEnabled(false);
    const ExchangeGuard guard(*this);
    // STOP, or the exit, ends the reading at once, with nothing more written or shown; so
    // does a port that STOP closed before this first tick.
    const auto ended = [&] {
        if (guard.holds() && ComPort.Connected()) return false;
        smsReply.stop();
        if (!guard.exiting()) endReading(*this);
        return true;
    };
    if (ended()) return;
    // A busy SIM answers the count late: an unfinished reply gets the late wait before it is
    // read, so that a count still on its way is not taken for no messages.
    waitForLateReply(platform.loop, [this] { return readReply(smsReply.text(), kStorageQuery).complete(); });
    if (ended()) return;
    std::int32_t count = 0;
    // A count that never came, or came as something else than a number, reads as no messages.
    if (!IsInteger(storageCount(smsReply.text()), &count) || count <= 0) {
        smsReply.stop();
        ShowTrayBalloon("", ansi(kNoMessages));
        endReading(*this);
        return;
    }
    // Messages need not sit at the lowest indexes (a stick may number from 1, and a deleted
    // one leaves a gap): empty slots are passed over until every message has been shown, up
    // to the storage's size (one index further, for sticks that number from 1).
    const int lastIndex = std::max(storageSize(smsReply.text()), count - 1);
    const ReadingScope reading(*this);
    MessageLoop& loop = platform.loop;
    int number = 0; // messages met so far
    for (int index = 0; number < count && index <= lastIndex; ++index) {
        Memo1.setText("");
        smsReply.start();
        writeInSession(*this, cmgrCommand(index) + "\r\n");
        awaitReply(loop, guard, smsReply, index);
        if (ended()) return;
        if (!ReadOneSms(index, number + 1, count)) continue;
        ++number;
        showFor(loop, guard, kBalloonWaitMs);
        if (ended()) return;
    }
    smsReply.stop();
    endReading(*this);
}

// Shows the message at `index`, the number-th of count, from its own reply, or says that it
// could not be read; the reading keeps the balloon up for its full time. An empty slot shows
// nothing; answers whether the index held a message.
bool TForm1::ReadOneSms(int index, int number, int count) {
    const std::optional<SmsReply> reply = findSmsReply(smsReply.text(), index);
    const bool empty = !reply && isEmptySlotReply(smsReply.text(), index);
    smsReply.stop();
    if (empty) return false;
    if (!reply) {
        ShowTrayBalloon(kSmsTitle, ansi("Не удалось прочитать сообщение ") + std::to_string(number) + ansi(" из ") +
                                       std::to_string(count) + " !");
    } else {
        Memo3.setText(shownSender(*reply));
        Memo2.setText(reply->decoded ? reply->text : decodeIfUcs2(reply->text));
        ShowTrayBalloon(kSmsTitle, ansi(kFromLabel) + Memo3.text() + "\r" + ansi(kTextLabel) +
                                       (Memo2.text().empty() ? reply->body : Memo2.text()));
    }
    return true;
}

// "Удалить прочитанные": deletes every message the SIM holds as read.
void TForm1::N12Click() {
    writeInSession(*this, "AT+CMGD=1,1\r\n");
    CoolTrayIcon1.setIcon(Image4.picture());
}

} // namespace korvelin
