// USSD: requests typed on page "USSD, APN" or chosen in the tray menu, the poll for the
// network's answer, and the UCS-2 decoder the answers and SMS need.
#include "modem/ussd.h"

#include <cstdint>
#include <optional>

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"
#include "modem/gsm_codec.h"
#include "modem/reply_collector.h"

namespace korvelin {
namespace {

constexpr std::string_view kUssdKeys = "*#0123456789";
constexpr const char* kWait = "Ждите...";
constexpr const char* kUssdMalformed = "USSD-запрос: только цифры, * и # !";
constexpr const char* kUssdFailed = "USSD-запрос не выполнен !";
constexpr const char* kUssdUnanswered = "Нет ответа на USSD-запрос !";
constexpr const char* kUssdReplyWanted = "Ответ наберите в поле USSD и нажмите «USSD-запрос»";
constexpr const char* kUssdMenuEnded = "Сеанс USSD завершён сетью";

// Networks answer within seconds; one that has not answered in a minute will not, and the
// poll would otherwise go on for as long as the program runs.
constexpr int kUssdPollTicks = 120; // 60 s at the poll's 500 ms
// Networks that close the previous dialogue with "+CUSD: 2" send the answer right after it;
// a release notice is the answer only when nothing else follows within this time.
constexpr int kReleaseGraceTicks = 6; // 3 s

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

void sendRequest(TForm1& f, const std::string& command, bool fromMenu) {
    f.Timer4.setEnabled(false);
    f.Memo1.setText("");
    f.ussdReply.start();
    f.ussdTicks = 0;
    f.ussdReleasedTick = -1;
    setEnabled({&f.N5, &f.N6}, false);
    if (fromMenu) f.N11.setEnabled(false);
    setEnabled({&f.Button2, &f.Edit2}, false);
    f.ShowTrayBalloon("", ansi(kWait));
    writeInSession(f, command + "\r\n");
    f.Timer3.setEnabled(true);
}

std::string requestOf(const std::string& code) { return "AT+CUSD=1," + code + ",15"; }

void endPoll(TForm1& f) {
    f.Timer3.setEnabled(false);
    f.ussdReply.stop();
    f.ussdWatching = false;
}

} // namespace

int Ucs2CodeToAnsi(std::string_view code) {
    if (code.empty() || code.size() > 8) return 0;
    std::uint32_t value = 0;
    for (char c : code) {
        const int digit = hexDigitValue(c);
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
            const int digit = hexDigitValue(c);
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

namespace {

// One +CUSD line (with the lines its quoted text runs over): the result code, the text and
// the coding scheme when given.
struct CusdLine {
    int code = -1;
    bool hasText = false;
    std::string text;
    std::optional<int> dcs;
    std::size_t end = 0; // just past the line's end
};

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::size_t skipBlanks(std::string_view s, std::size_t at) {
    while (at < s.size() && s[at] == ' ') ++at;
    return at;
}

// Digits at `at`, their value in *value; the position after them.
std::size_t readNumber(std::string_view s, std::size_t at, std::optional<int>* value) {
    int n = 0;
    std::size_t i = at;
    for (; i < s.size() && i - at < 4 && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10 + (s[i] - '0');
    if (i > at) *value = n;
    return i;
}

// Whether a quote at `at` closes the text: what follows it up to the line end is blanks and
// at most a comma with the coding scheme. The coding scheme read goes to *dcs; the position
// of the line end to *lineEnd.
bool closesText(std::string_view s, std::size_t at, std::optional<int>* dcs, std::size_t* lineEnd) {
    std::size_t i = skipBlanks(s, at + 1);
    std::optional<int> scheme;
    if (i < s.size() && s[i] == ',') {
        i = readNumber(s, skipBlanks(s, i + 1), &scheme);
        if (!scheme) return false;
        i = skipBlanks(s, i);
    }
    if (i >= s.size() || !isLineEnd(s[i])) return false;
    *dcs = scheme;
    *lineEnd = i;
    return true;
}

// The +CUSD line that starts at `at`; nullopt while it has not come whole.
std::optional<CusdLine> readCusd(std::string_view s, std::size_t at) {
    CusdLine line;
    std::optional<int> code;
    std::size_t i = readNumber(s, skipBlanks(s, at + 6), &code);
    line.code = code.value_or(-1);
    i = skipBlanks(s, i);
    if (i < s.size() && s[i] == ',') {
        i = skipBlanks(s, i + 1);
        if (i < s.size() && s[i] == '"') {
            // Menus come as one quoted text over several lines, quotes of their own inside:
            // the text ends at the first quote that ends a line with the coding scheme after
            // it, or that ends the +CUSD line itself (a text without a coding scheme). Each
            // candidate is judged by its own line alone, so a reply read in pieces gives the
            // same text as read whole.
            const std::size_t firstLineEnd = s.find_first_of("\r\n", i);
            for (std::size_t q = s.find('"', i + 1); q != std::string_view::npos; q = s.find('"', q + 1)) {
                std::size_t lineEnd = 0;
                if (!closesText(s, q, &line.dcs, &lineEnd)) continue;
                if (!line.dcs && q > firstLineEnd) continue;
                line.text = std::string(s.substr(i + 1, q - i - 1));
                line.hasText = true;
                line.end = lineEnd + 1;
                return line;
            }
            return std::nullopt;
        }
        // Without quotes the text runs to the line end, less a coding scheme at its end.
        const std::size_t lineEnd = s.find_first_of("\r\n", i);
        if (lineEnd == std::string_view::npos) return std::nullopt;
        std::string_view text = s.substr(i, lineEnd - i);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        const std::size_t comma = text.rfind(',');
        if (comma != std::string_view::npos && comma + 1 < text.size()) {
            const std::string_view tail = text.substr(skipBlanks(text, comma + 1));
            if (!tail.empty() && tail.size() <= 3 && consistsOf(tail, "0123456789")) {
                readNumber(tail, 0, &line.dcs);
                text = text.substr(0, comma);
            }
        }
        line.text = std::string(text);
        line.hasText = !text.empty();
        line.end = lineEnd + 1;
        return line;
    }
    if (i >= s.size() || !isLineEnd(s[i])) return std::nullopt;
    line.end = i + 1;
    return line;
}

// The network released the dialogue (27.007 result code 2), or waits for a reply (1).
constexpr int kCusdReleased = 2;
constexpr int kCusdFurtherAction = 1;

} // namespace

UssdAnswer findUssdAnswer(std::string_view received) {
    // With the echo on, the request's own result is the first final line after its echo;
    // error lines before it belong to other commands.
    const std::size_t echo = received.find("AT+CUSD=");
    bool resultSeen = false;
    bool failed = false;
    std::optional<UssdAnswer> released;
    bool inMessage = false; // between a +CMGR header and its result: the lines are a message text
    std::size_t at = 0;
    while (at < received.size()) {
        const std::size_t lineEnd = received.find_first_of("\r\n", at);
        if (lineEnd == std::string_view::npos) break; // not complete yet
        const std::string_view line = received.substr(at, lineEnd - at);
        const std::size_t lineStart = at;
        at = lineEnd + 1;
        if (line.empty()) continue;
        if (line.starts_with("+CMGR:")) {
            inMessage = true;
            continue;
        }
        if (isFinalResult(line)) {
            const bool ownResult = !inMessage && !resultSeen && (echo == std::string_view::npos || lineStart > echo);
            if (ownResult) {
                resultSeen = true;
                failed = isErrorResult(line);
            }
            inMessage = false;
            continue;
        }
        if (inMessage || !line.starts_with("+CUSD:")) continue;
        const std::optional<CusdLine> cusd = readCusd(received, lineStart);
        if (!cusd) break; // its text has not come whole yet
        at = cusd->end;
        UssdAnswer answer{UssdAnswer::Kind::NoText, cusd->text, {}};
        if (cusd->hasText) answer.text = decodeUssdText(cusd->text, cusd->dcs);
        if (cusd->code == kCusdReleased) {
            if (!released || (cusd->hasText && released->raw.empty())) {
                answer.kind = UssdAnswer::Kind::Released;
                released = std::move(answer);
            }
            continue;
        }
        if (!cusd->hasText) return answer;
        answer.kind = UssdAnswer::Kind::Text;
        answer.furtherAction = cusd->code == kCusdFurtherAction;
        return answer;
    }
    if (released) return *released;
    if (failed) return {UssdAnswer::Kind::NoText, {}, {}};
    return {};
}

// "USSD-запрос": sends the code typed in the field. Only what the field's key filter admits
// is sent, so a pasted or stored text cannot add a command of its own to the line.
void TForm1::Button2Click() {
    if (!consistsOf(Edit2.text(), kUssdKeys)) {
        ShowTrayBalloon("", ansi(kUssdMalformed));
        return;
    }
    // Inside an operator's menu the field holds the reply, sent within the dialogue.
    if (ussdMenuOpen) {
        endPoll(*this);
        sendRequest(*this, "AT+CUSD=1,\"" + Edit2.text() + "\",15", false);
        return;
    }
    sendRequest(*this, requestOf(Edit2.text()), false);
}

// "Баланс" → "*100#". A balance asked for inside a menu starts a dialogue of its own.
void TForm1::N5Click() {
    ussdCancelClick();
    sendRequest(*this, requestOf("*100#"), true);
}

// "Баланс" → "*102#".
void TForm1::N6Click() {
    ussdCancelClick();
    sendRequest(*this, requestOf("*102#"), true);
}

// The answer poll, every 500 ms after a request: shows the answer once it has come, and
// gives the controls and the signal poll back, which the request took away.
void TForm1::Timer3Timer() {
    if (!sessionRunning(*this)) {
        endPoll(*this); // STOP ended the session: nobody waits for the answer any more
        EndUssdMenu();
        return;
    }
    if (ussdWatching) {
        WatchUssdMenu();
        return;
    }
    const UssdAnswer answer = findUssdAnswer(ussdReply.text());
    ++ussdTicks;
    if (answer.kind == UssdAnswer::Kind::Released && ussdReleasedTick < 0) ussdReleasedTick = ussdTicks;
    const bool releaseStands =
        answer.kind == UssdAnswer::Kind::Released && ussdTicks - ussdReleasedTick >= kReleaseGraceTicks;
    if (answer.kind == UssdAnswer::Kind::Text || (releaseStands && !answer.raw.empty())) {
        Memo2.setText(answer.raw);
        Memo3.setText(answer.text);
        endPoll(*this);
        const std::string shown = Memo3.text().empty() ? Memo2.text() : Memo3.text();
        if (answer.furtherAction) {
            ShowTrayBalloon("", shown + "\r" + ansi(kUssdReplyWanted));
            OpenUssdMenu();
        } else {
            ShowTrayBalloon("", shown);
            EndUssdMenu();
        }
    } else if (answer.kind == UssdAnswer::Kind::NoText || releaseStands) {
        endPoll(*this);
        ShowTrayBalloon("", ansi(ussdMenuOpen && releaseStands ? kUssdMenuEnded : kUssdFailed));
        EndUssdMenu();
    } else if (ussdTicks >= kUssdPollTicks) {
        endPoll(*this);
        ShowTrayBalloon("", ansi(kUssdUnanswered));
        EndUssdMenu();
    }
    setEnabled({&N5, &N6, &Button2, &Edit2}, true);
    // A running SMS reading keeps its menu items and the signal poll to itself.
    if (smsReading) return;
    N11.setEnabled(true);
    Timer4.setEnabled(true);
}

// An answer that waits for a reply: the field is emptied for it (its code kept for the menu's
// end) and Timer3 goes on, only to see the network end the menu.
void TForm1::OpenUssdMenu() {
    if (!ussdMenuOpen) ussdCodeBefore = Edit2.text();
    ussdMenuOpen = true;
    Edit2.setText("");
    ussdCancel.setVisible(true);
    ussdReply.start();
    ussdWatching = true;
    Timer3.setEnabled(true);
}

void TForm1::EndUssdMenu() {
    if (!ussdMenuOpen) return;
    ussdMenuOpen = false;
    Edit2.setText(ussdCodeBefore);
    ussdCancel.setVisible(false);
}

// The network ends a menu nobody answers after a while ("+CUSD: 2"), perhaps with a text.
void TForm1::WatchUssdMenu() {
    const UssdAnswer answer = findUssdAnswer(ussdReply.text());
    if (answer.kind != UssdAnswer::Kind::Released) return;
    endPoll(*this);
    ShowTrayBalloon("", answer.text.empty() ? ansi(kUssdMenuEnded) : answer.text);
    EndUssdMenu();
}

// "Отмена": ends the operator's menu.
void TForm1::ussdCancelClick() {
    if (!ussdMenuOpen) return;
    endPoll(*this);
    EndUssdMenu();
    writeInSession(*this, "AT+CUSD=2\r\n");
}

// Enter sends the request as the button does and adds nothing to the field.
char TForm1::Edit2KeyPress(char key) {
    if (key == '\r' && Button2.enabled()) Button2.click();
    return filterKey(key, kUssdKeys);
}

// The field's hint "Пример: *100#" shows from the first time the mouse moves over it.
void TForm1::Edit2MouseMove() { Edit2.setHintShown(true); }

} // namespace korvelin
