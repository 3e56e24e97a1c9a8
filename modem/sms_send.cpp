#include "modem/sms_send.h"

#include <cstdint>
#include <optional>

#include "app/form1.h"
#include "app/text.h"
#include "modem/gsm_codec.h"
#include "modem/reply_collector.h"
#include "modem/sms_exchange.h"
#include "modem/sms_list.h"

namespace korvelin {
namespace {

constexpr int kGsmSingle = 160;
constexpr int kGsmPart = 153;
constexpr int kUcs2Single = 70;
constexpr int kUcs2Part = 67;
constexpr std::size_t kNumberMax = 20;

// A stick gives its prompt at once; the network's reply to a message may take half a minute.
constexpr std::int32_t kPromptWaitMs = 5000;
constexpr std::int32_t kSentWaitMs = 60000;

constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;

// The septets of one character of the GSM alphabet, 0 for one it lacks. Only ASCII goes as
// text: a stick reads the other bytes by its own character set, which differs from maker to
// maker, so they go as UCS-2.
int septetsOf(char c) {
    if (c == '\n') return 1;
    if (c < 0x20 || c > 0x7E) return 0;
    if (c == '?') return 1;
    const std::string s = ansiToGsm(std::string_view(&c, 1));
    return s == "?" ? 0 : static_cast<int>(s.size());
}

bool isGsmText(std::string_view text) {
    for (char c : text)
        if (septetsOf(c) == 0) return false;
    return true;
}

int unitsOf(char c, bool ucs2) { return ucs2 ? 1 : septetsOf(c); }

std::string ucs2HexOf(std::string_view ansiText) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : ansiText) {
        const char32_t cp = unicodeOf(c);
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
    }
    return out;
}

// The "> " a stick prompts for the text with, at the start of a line.
bool promptCame(std::string_view received) {
    for (std::size_t at = received.find("> "); at != std::string_view::npos; at = received.find("> ", at + 1))
        if (at == 0 || received[at - 1] == '\n' || received[at - 1] == '\r') return true;
    return false;
}

// The final line of what came since the command (an error instead of the prompt, or the
// result of a message sent); empty while none has come. What came before the Ctrl+Z the
// stick echoes is the message's own text, whatever lines it holds.
std::string_view finalLineOf(std::string_view received) {
    const std::size_t z = received.rfind(kCtrlZ);
    if (z != std::string_view::npos) received = received.substr(z + 1);
    for (std::string_view line : completeLines(received))
        if (isFinalResult(line)) return line;
    return {};
}

std::optional<int> referenceOf(std::string_view received) {
    const std::size_t z = received.rfind(kCtrlZ);
    if (z != std::string_view::npos) received = received.substr(z + 1);
    for (std::string_view line : completeLines(received)) {
        if (!line.starts_with("+CMGS:")) continue;
        std::int32_t ref = 0;
        if (IsInteger(answerRest(line), &ref)) return ref;
    }
    return std::nullopt;
}

// A setting read back from the stick goes into a command line of ours: only a value of the
// shape it should have is taken.
std::optional<std::string> settingOf(std::string_view reply, std::string_view command, std::string_view prefix,
                                     std::string_view allowed) {
    const Reply r = readReply(reply, command);
    const std::string_view line = r.answerLine(std::span<const std::string_view>(&prefix, 1));
    if (!r.complete() || r.failed() || line.empty()) return std::nullopt;
    std::string value = answerRest(line);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.empty() || value.size() > 20 || !consistsOf(value, allowed)) return std::nullopt;
    return value;
}

constexpr std::string_view kCharsetChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";

// One command of the send, answered by OK or an error.
class Sender {
public:
    explicit Sender(SmsExchange& exchange) : x_(exchange) {}

    // The reply, complete; nullopt when the stick said nothing or is gone.
    std::optional<std::string> command(const std::string& line) {
        const std::optional<std::string> reply = x_.ask(line + "\r\n", kCommandWaitMs, [&](std::string_view r) {
            return readReply(r, line).complete();
        });
        if (!reply || !readReply(*reply, line).complete()) return std::nullopt;
        return reply;
    }
    bool ok(const std::string& line) {
        const std::optional<std::string> reply = command(line);
        return reply && !readReply(*reply, line).failed();
    }

    // One message: the command, its prompt, the text and Ctrl+Z. The reference, or the
    // failure in *failure.
    std::optional<int> message(const std::string& address, const std::string& body, std::string* failure) {
        // The command ends with CR alone: an LF after it would be the text's first character.
        const std::optional<std::string> prompt = x_.ask("AT+CMGS=\"" + address + "\"\r", kPromptWaitMs,
                                                         [](std::string_view r) {
                                                             return promptCame(r) || !finalLineOf(r).empty();
                                                         });
        if (!prompt) return fail(failure, x_.failure());
        if (!promptCame(*prompt)) {
            const std::string_view final = finalLineOf(*prompt);
            if (!final.empty()) return fail(failure, smsFailureText(final));
            // No prompt: ESC ends whatever half-open text the stick may hold, so that nothing
            // written later is taken for a message.
            x_.write(std::string(1, kEsc));
            return fail(failure, ansi(kSmsNoReply));
        }
        if (!x_.write(body + kCtrlZ)) return fail(failure, x_.failure());
        const std::optional<std::string> reply = x_.await(kSentWaitMs, [](std::string_view r) {
            return !finalLineOf(r).empty();
        });
        if (!reply) return fail(failure, x_.failure());
        const std::string_view final = finalLineOf(*reply);
        if (final.empty()) return fail(failure, ansi(kSmsNoReply));
        if (isErrorResult(final)) return fail(failure, smsFailureText(final));
        return referenceOf(*reply).value_or(-1);
    }

private:
    static std::optional<int> fail(std::string* failure, const std::string& why) {
        *failure = why;
        return std::nullopt;
    }
    SmsExchange& x_;
};

} // namespace

SmsSize smsSize(std::string_view ansiText) {
    const std::string text = sendableSmsText(ansiText);
    SmsSize size;
    size.ucs2 = !isGsmText(text);
    for (char c : text) size.units += unitsOf(c, size.ucs2);
    const int single = size.ucs2 ? kUcs2Single : kGsmSingle;
    if (size.units <= single) {
        size.perPart = single;
        size.parts = size.units > 0 ? 1 : 0;
        return size;
    }
    size.perPart = size.ucs2 ? kUcs2Part : kGsmPart;
    size.parts = static_cast<int>(smsPartsOf(text).size());
    return size;
}

std::string smsCounterText(std::string_view ansiText) {
    const SmsSize size = smsSize(ansiText);
    const int limit = size.parts > 1 ? size.perPart * size.parts : size.perPart;
    return std::to_string(size.units) + " / " + std::to_string(limit) + ", SMS: " + std::to_string(size.parts);
}

std::string sendableSmsText(std::string_view ansiText) {
    std::string out;
    for (std::size_t i = 0; i < ansiText.size(); ++i) {
        const char c = ansiText[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < ansiText.size() && ansiText[i + 1] == '\n') ++i;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        if (c != '\n' && (u < 0x20 || u == 0x7F)) continue;
        out += c;
    }
    return out;
}

std::vector<std::string> smsPartsOf(std::string_view ansiText) {
    const std::string text = sendableSmsText(ansiText);
    const bool ucs2 = !isGsmText(text);
    int total = 0;
    for (char c : text) total += unitsOf(c, ucs2);
    const int single = ucs2 ? kUcs2Single : kGsmSingle;
    const int part = total <= single ? single : ucs2 ? kUcs2Part : kGsmPart;
    std::vector<std::string> parts;
    int used = part;
    for (char c : text) {
        const int units = unitsOf(c, ucs2);
        if (used + units > part) {
            parts.emplace_back();
            used = 0;
        }
        parts.back() += c;
        used += units;
    }
    return parts;
}

bool isSmsNumber(std::string_view number) {
    const std::string_view digits = number.starts_with('+') ? number.substr(1) : number;
    return number.size() <= kNumberMax && !digits.empty() && consistsOf(digits, "0123456789");
}

SmsSendResult sendSms(TForm1& f, std::string_view number, std::string_view ansiText) {
    SmsSendResult result;
    if (!isSmsNumber(number)) {
        result.failure = ansi("Номер: только цифры и + в начале, не больше 20");
        return result;
    }
    const std::vector<std::string> parts = smsPartsOf(ansiText);
    if (parts.empty()) {
        result.failure = ansi("Нет текста сообщения");
        return result;
    }
    SmsExchange exchange(f);
    if (!exchange.ready()) {
        result.failure = exchange.failure();
        return result;
    }
    Sender sender(exchange);
    const bool ucs2 = !isGsmText(sendableSmsText(ansiText));
    std::string address(number);
    std::optional<std::string> charset;
    std::optional<std::string> parameters;
    if (ucs2) {
        // What the stick had, to be set back after; its defaults when it does not say.
        if (const auto reply = sender.command("AT+CSCS?")) charset = settingOf(*reply, "AT+CSCS?", "+CSCS:", kCharsetChars);
        if (const auto reply = sender.command("AT+CSMP?")) parameters = settingOf(*reply, "AT+CSMP?", "+CSMP:", "0123456789,");
        if (!sender.ok("AT+CSCS=\"UCS2\"") || !sender.ok("AT+CSMP=17,167,0,8")) {
            result.failure = ansi("Модем не принял кодировку UCS-2");
            sender.ok("AT+CSCS=\"" + charset.value_or("IRA") + "\"");
            return result;
        }
        address = ucs2HexOf(number);
    }
    for (const std::string& part : parts) {
        const std::optional<int> reference = sender.message(address, ucs2 ? ucs2HexOf(part) : part, &result.failure);
        if (!reference) break;
        result.references.push_back(*reference);
        ++result.partsSent;
    }
    result.sent = result.partsSent == static_cast<int>(parts.size());
    if (ucs2 && f.ComPort.Connected()) {
        sender.ok("AT+CSCS=\"" + charset.value_or("IRA") + "\"");
        sender.ok("AT+CSMP=" + parameters.value_or("17,167,0,0"));
    }
    return result;
}

} // namespace korvelin
