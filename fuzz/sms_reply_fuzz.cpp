// The cuts of an SMS reading over any received text: the storage count taken from the +CPMS
// line, then each message's sender and text from its +CMGR reply, decoded as the balloon shows
// them. Every cut is a piece of what came, and only what follows the last echo of the
// command counts, whatever came before it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/text.h"
#include "modem/reply_collector.h"
#include "modem/sms.h"
#include "modem/ussd.h"

namespace {

using namespace korvelin;

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

// Whether `part` is `whole` with pieces taken out: its characters come in the same order.
bool takenFrom(std::string_view whole, std::string_view part) {
    std::size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    return true;
}

// The field before the first comma, as every +CPMS line is cut.
void checkFieldCut(std::string_view text) {
    const std::string cut = CutFirstField(text, ":", ",");
    if (cut.empty()) return;
    if (cut.size() >= text.size() || contains(cut, ",") || !contains(text, cut + ",")) std::abort();
}

bool sameReply(const std::optional<SmsReply>& a, const std::optional<SmsReply>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->sender == b->sender && a->body == b->body && a->text == b->text);
}

void checkDecoded(const std::string& field) {
    const std::string decoded = decodeIfUcs2(field);
    if (!decoded.empty() && decoded.size() != field.size() / 4) std::abort();
}

} // namespace

// The last byte is the message's index, the one before it where a second reading of the same
// text starts; the rest is what the port received.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int index = data[size - 1] % 21;
    const std::string received(reinterpret_cast<const char*>(data), size - 2);

    const std::string count = storageCount(received);
    checkFieldCut(received);
    for (std::string_view line : completeLines(received)) checkFieldCut(line);
    if (!count.empty() && !contains(received, count + ",")) std::abort();
    std::int32_t messages = 0;
    IsInteger(count, &messages);

    const std::optional<SmsReply> reply = findSmsReply(received, index);
    const bool complete = smsReplyComplete(received, index);
    if (reply && reply->decoded) {
        // A PDU's sender and text are decoded from it: the reply is complete, the text its body.
        if (!complete || reply->body != reply->text) std::abort();
    } else if (reply) {
        if (!complete || contains(reply->sender, "\"")) std::abort();
        const std::string echo = "AT+CMGR=" + std::to_string(index) + "\r";
        const auto lastEcho = received.rfind(echo);
        const std::string_view answered =
            lastEcho == std::string::npos ? std::string_view(received) : std::string_view(received).substr(lastEcho + echo.size());
        // Unsolicited lines at the text's edges are left out: the text is what was answered
        // with pieces taken out, nothing added or moved.
        if (!takenFrom(answered, reply->text)) std::abort();
        // The text is the body without the line ends that frame it.
        if (!reply->body.starts_with(reply->text)) std::abort();
        if (reply->body.find_first_not_of("\r\n", reply->text.size()) != std::string::npos) std::abort();
        if (!reply->text.empty() && (reply->text.back() == '\r' || reply->text.back() == '\n')) std::abort();
        checkDecoded(reply->sender);
        checkDecoded(reply->text);
    }

    // Whatever came before the command's echo changes nothing.
    const std::string tail = received.substr(data[size - 2] % (received.size() + 1));
    if (contains(tail, "AT+CMGR=" + std::to_string(index) + "\r")) {
        if (!sameReply(reply, findSmsReply(tail, index)) || complete != smsReplyComplete(tail, index)) std::abort();
    }
    return 0;
}
