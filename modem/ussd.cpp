// USSD: requests typed on page "USSD, APN" or chosen in the tray menu, the poll for the
// network's answer, and the UCS-2 decoder the answers and SMS need.
#include "modem/ussd.h"

#include <cstdint>

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"
#include "modem/cut_reply.h"
#include "modem/reply_collector.h"

namespace korvelin {
namespace {

constexpr std::string_view kUssdKeys = "*#0123456789";
constexpr const char* kWait = "Ждите...";
constexpr const char* kUssdMalformed = "USSD-запрос: только цифры, * и # !";
constexpr const char* kUssdFailed = "USSD-запрос не выполнен !";
constexpr const char* kUssdUnanswered = "Нет ответа на USSD-запрос !";

// Networks answer within seconds; one that has not answered in a minute will not, and the
// poll would otherwise go on for as long as the program runs.
constexpr int kUssdPollTicks = 120; // 60 s at the poll's 500 ms

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a code point belongs to the scripts and symbols the messages here carry: Basic
// Latin with line ends and tabs, Latin-1, Cyrillic with its supplement (Ukrainian, Kazakh),
// punctuation, currency (₽), letterlike symbols (№), dingbats (✓) and halves of surrogate pairs
// (emoji). Judging by script rather than by the code page keeps one ₽ or ә from turning a whole
// message back into hex, while a plain "1234" (U+1234, Ethiopic) still reads as plain text.
bool inMessageScripts(std::uint32_t cp) {
    struct Range {
        std::uint32_t first, last;
    };
    static constexpr Range kScripts[] = {
        {0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x007E}, {0x00A0, 0x00FF},
        {0x0400, 0x052F}, {0x2000, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x214F},
        {0x2700, 0x27BF}, {0xD800, 0xDFFF},
    };
    for (const Range& r : kScripts)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

void sendRequest(TForm1& f, const std::string& code, bool fromMenu) {
    f.Timer4.setEnabled(false);
    f.Memo1.setText("");
    f.ussdReply.start();
    f.ussdTicks = 0;
    setEnabled({&f.N5, &f.N6}, false);
    if (fromMenu) f.N11.setEnabled(false);
    setEnabled({&f.Button2, &f.Edit2}, false);
    f.ShowTrayBalloon("", ansi(kWait));
    writeInSession(f, "AT+CUSD=1," + code + ",15\r\n");
    f.Timer3.setEnabled(true);
}

void endPoll(TForm1& f) {
    f.Timer3.setEnabled(false);
    f.ussdReply.stop();
}

} // namespace

int Ucs2CodeToAnsi(std::string_view code) {
    if (code.empty() || code.size() > 8) return 0;
    std::uint32_t value = 0;
    for (char c : code) {
        const int digit = hexValue(c);
        if (digit < 0) return 0;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (value == 0) return 0;
    return static_cast<unsigned char>(ansiByteOf(static_cast<char32_t>(value)));
}

std::string Ucs2HexToAnsi(std::string_view hex) {
    std::string out;
    const std::size_t n = hex.size() / 4;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char>(Ucs2CodeToAnsi(hex.substr(4 * i, 4)) & 0xFF);
    return out;
}

bool isUcs2Hex(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    bool highHalf = false; // the last group was the first half of a surrogate pair
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t cp = 0;
        for (char c : text.substr(i, 4)) {
            const int digit = hexValue(c);
            if (digit < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(digit);
        }
        if (!inMessageScripts(cp)) return false;
        // Halves of a pair come in order: a lone one is no text, only hex digits that look so.
        const bool lowHalf = cp >= 0xDC00 && cp <= 0xDFFF;
        if (lowHalf != highHalf) return false;
        highHalf = cp >= 0xD800 && cp <= 0xDBFF;
    }
    return !highHalf;
}

std::string decodeIfUcs2(std::string_view text) { return isUcs2Hex(text) ? Ucs2HexToAnsi(text) : std::string(); }

UssdAnswer findUssdAnswer(std::string_view received) {
    bool inMessage = false; // between a +CMGR header and its result: the lines are a message text
    for (std::string_view line : completeLines(received)) {
        if (line.starts_with("+CMGR:")) {
            inMessage = true;
            continue;
        }
        if (isFinalResult(line)) {
            if (!inMessage && isErrorResult(line)) return {UssdAnswer::Kind::NoText, {}};
            inMessage = false;
            continue;
        }
        if (inMessage || !line.starts_with("+CUSD:")) continue;
        std::string text = CutReply(CutVariant::D, line, "D:", "\"");
        if (text.empty()) return {UssdAnswer::Kind::NoText, {}};
        return {UssdAnswer::Kind::Text, std::move(text)};
    }
    return {};
}

// "USSD-запрос": sends the code typed in the field. Only what the field's key filter admits
// is sent, so a pasted or stored text cannot add a command of its own to the line.
void TForm1::Button2Click() {
    if (!consistsOf(Edit2.text(), kUssdKeys)) {
        ShowTrayBalloon("", ansi(kUssdMalformed));
        return;
    }
    sendRequest(*this, Edit2.text(), false);
}

// "Баланс" → "*100#".
void TForm1::N5Click() { sendRequest(*this, "*100#", true); }

// "Баланс" → "*102#".
void TForm1::N6Click() { sendRequest(*this, "*102#", true); }

// The answer poll, every 500 ms after a request: shows the answer once it has come, and
// gives the controls and the signal poll back, which the request took away.
void TForm1::Timer3Timer() {
    if (!sessionRunning(*this)) {
        endPoll(*this); // STOP ended the session: nobody waits for the answer any more
        return;
    }
    const UssdAnswer answer = findUssdAnswer(ussdReply.text());
    if (answer.kind == UssdAnswer::Kind::Text) {
        Memo2.setText(answer.text);
        Memo3.setText(decodeIfUcs2(Memo2.text()));
        endPoll(*this);
        ShowTrayBalloon("", Memo3.text().empty() ? Memo2.text() : Memo3.text());
    } else if (answer.kind == UssdAnswer::Kind::NoText) {
        endPoll(*this);
        ShowTrayBalloon("", ansi(kUssdFailed));
    } else if (++ussdTicks >= kUssdPollTicks) {
        endPoll(*this);
        ShowTrayBalloon("", ansi(kUssdUnanswered));
    }
    setEnabled({&N5, &N6, &Button2, &Edit2}, true);
    // A running SMS reading keeps its menu items and the signal poll to itself.
    if (smsReading) return;
    N11.setEnabled(true);
    Timer4.setEnabled(true);
}

// Enter sends the request as the button does and adds nothing to the field.
char TForm1::Edit2KeyPress(char key) {
    if (key == '\r' && Button2.enabled()) Button2.click();
    return filterKey(key, kUssdKeys);
}

// The field's hint "Пример: *100#" shows from the first time the mouse moves over it.
void TForm1::Edit2MouseMove() { Edit2.setHintShown(true); }

} // namespace korvelin
