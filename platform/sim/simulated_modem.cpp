#include "platform/sim/simulated_modem.h"

#include "app/text.h"
#include "modem/gsm_codec.h"

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "app/text.h"

namespace korvelin::sim {
namespace {

constexpr int kPinAttempts = 3;
constexpr int kPukAttempts = 10;
constexpr int kSmsCapacity = 20;      // slots of a typical SIM, indexes 0 to 19
constexpr int kRegistrationMs = 1500; // finding the network again after the radio comes on
                                      // or the radio mode changes

// Error numbers of 3GPP TS 27.007 (+CME) and 27.005 (+CMS) that the stick answers with.
constexpr int kCmeNotAllowed = 3;
constexpr int kCmeNotSupported = 4;
constexpr int kCmeSimNotInserted = 10;
constexpr int kCmeSimPinRequired = 11;
constexpr int kCmeSimPukRequired = 12;
constexpr int kCmeSimFailure = 13;
constexpr int kCmeIncorrectPassword = 16;
constexpr int kCmeNoNetwork = 30;
constexpr int kCmsNotSupported = 303;
constexpr int kCmsInvalidIndex = 321;
constexpr int kCmsNoNetwork = 331;
constexpr const char* kMenuCode = "*222#"; // the operator's menu

std::string frame(std::string_view text) { return "\r\n" + std::string(text) + "\r\n"; }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// UTF-8 to upper-case UCS-2 hex, four digits per UTF-16 unit.
std::string ucs2Hex(std::string_view utf8) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    const auto put = [&out](char32_t unit) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 0; k < extra && i < utf8.size(); ++k) cp = (cp << 6) | (utf8[i++] & 0x3F);
        if (cp < 0x10000) {
            put(cp);
            continue;
        }
        cp -= 0x10000;
        put(0xD800 + (cp >> 10));
        put(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

// UCS-2 hex (as a host sends a number or text with the character set UCS2) to UTF-8; the
// text as it came when it is no such hex.
std::string utf8OfUcs2Hex(std::string_view hex) {
    if (hex.size() % 4 != 0) return std::string(hex);
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        char32_t cp = 0;
        for (char c : hex.substr(i, 4)) {
            const int digit = hexDigitValue(c);
            if (digit < 0) return std::string(hex);
            cp = cp * 16 + static_cast<char32_t>(digit);
        }
        appendUtf8(out, cp);
    }
    return out;
}

// How a text field of an SMS travels in text mode: ASCII as it is, anything else as UCS-2
// hex (a phone sends such a message in the UCS-2 coding, which text mode shows as hex).
std::string smsField(std::string_view utf8) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(utf8) : ucs2Hex(utf8);
}

std::vector<std::string> splitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == separator && !quoted) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

std::optional<int> number(std::string_view s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A PIN the SIM would look at: 4 to 8 digits. The stick refuses anything else itself,
// without spending one of the SIM's attempts.
bool wellFormedPin(std::string_view pin) {
    return pin.size() >= 4 && pin.size() <= 8 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

enum class Form { Action, Query, Test, Set }; // AT+X, AT+X?, AT+X=?, AT+X=<args>

struct Command {
    std::string name; // "+CSQ", "E", "I"; empty for a bare "AT"
    Form form = Form::Action;
    std::vector<std::string> args; // the parameters of the Set form, quotes removed
};

// "+CPIN=1234" gives {"+CPIN", Set, {"1234"}}; "E0" gives {"E", Set, {"0"}}; "I" {"I", Action}.
Command parseCommand(std::string_view text) {
    Command command;
    if (text.empty()) return command;
    if (text[0] != '+' && text[0] != '^') {
        // A basic command: one letter and an optional number (E0, E1, I, Z).
        command.name = upper(text.substr(0, 1));
        if (text.size() > 1) {
            command.form = Form::Set;
            command.args.emplace_back(text.substr(1));
        }
        return command;
    }
    const auto end = text.find_first_of("=?");
    command.name = upper(text.substr(0, end));
    if (end == std::string_view::npos) return command;
    const std::string_view tail = text.substr(end);
    if (tail == "?") {
        command.form = Form::Query;
    } else if (tail == "=?") {
        command.form = Form::Test;
    } else if (tail[0] == '=') {
        command.form = Form::Set;
        for (const std::string& arg : splitOutsideQuotes(tail.substr(1), ',')) command.args.push_back(unquote(arg));
    } else {
        command.name = upper(text); // "+CSQ?x": no such command
    }
    return command;
}

struct Outcome {
    std::vector<std::string> info;                           // information texts, framed one by one
    std::string result = "OK";                               // the final result line
    std::vector<std::pair<int, std::string>> later;          // unsolicited lines, ms after the reply
};

Outcome ok() { return {}; }
Outcome error() { return Outcome{{}, "ERROR", {}}; }
Outcome cme(int n) { return Outcome{{}, "+CME ERROR: " + std::to_string(n), {}}; }
Outcome cms(int n) { return Outcome{{}, "+CMS ERROR: " + std::to_string(n), {}}; }
Outcome info(std::string text) { return Outcome{{std::move(text)}, "OK", {}}; }

struct Sms {
    std::string sender;
    std::string timestamp; // yy/MM/dd,hh:mm:ss±zz
    std::string body;
    bool read;
};

} // namespace

struct SimulatedModem::Impl {
    // --- output ---
    struct Chunk {
        std::int64_t due;
        std::string bytes;
    };
    std::deque<Chunk> outbox;
    std::function<void(std::int64_t)> scheduled;
    std::int64_t lastReplyDue = 0; // replies leave in the order their commands came

    // --- input ---
    std::string line;
    std::vector<std::string> log;

    // --- faults ---
    int latency = 5;
    bool split = false;
    int splitGap = 20;
    SplitAt splitAt = SplitAt::Middle;
    bool silent = false;
    bool plugged = true;
    std::set<std::string> unanswered;

    // --- the maker's ways ---
    std::optional<Personality> personality; // none: on time, in one read, no chatter
    std::mt19937 random{1};

    int draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // The maker's unsolicited lines, one of them now and then after a command.
    std::vector<std::string> chatter() const {
        switch (personality.value_or(Personality::Standard)) {
        case Personality::Zte:
            return {"+ZUSIMR:2", "+ZPASR: \"" + networkType + "\"",
                    "+ZDONR: \"" + operatorName + "\",250,99,\"CS_PS\",\"ROAM_OFF\""};
        case Personality::Huawei:
            return {"^RSSI:" + std::to_string(signal), "^BOOT:20952548,0,0,0,72", "^MODE:5,4"};
        case Personality::Standard: break;
        }
        return {};
    }

    // --- the stick ---
    bool echo = true;
    bool online = true;
    std::int64_t clock = 0;          // the time of the command being answered
    std::int64_t searchingUntil = 0; // registering anew until then: no service yet
    int radioMode = 0;
    int radioPreference = 0;
    int cregMode = 0;
    int cgregMode = 0;
    int signal = 17;
    std::string operatorName = "Beeline";
    std::string apn;
    std::string networkType = "HSDPA"; // what an MF626 reports on a 3G cell with HSDPA
    std::string operatorExtension;
    std::map<std::string, std::string> ussdAnswers;
    int ussdDelay = 2000;
    UssdCoding ussdCoding = UssdCoding::Ucs2;
    bool textMode = true;  // AT+CMGF=1; a Huawei starts in PDU mode
    std::string menuLevel; // the menu a dialogue is in; empty when none is open

    // --- the SIM ---
    SimState sim = SimState::Ready;
    std::string pin = "1234";
    std::string puk = "12345678";
    bool pinLock = false;
    int pinLeft = kPinAttempts;
    int pukLeft = kPukAttempts;
    std::map<int, Sms> sms; // by SIM index

    // --- sending ---
    std::string charset = "IRA";
    std::string textParams = "17,167,0,0";
    bool composing = false;     // between AT+CMGS's prompt and the text's Ctrl+Z or ESC
    std::string composeTo;
    std::string composed;
    int promptDelay = 0;        // ms from AT+CMGS to its prompt; below 0 never
    int sendFailure = 0;        // +CMS ERROR given for a text sent; 0 sends it
    bool announceNew = false;   // AT+CNMI's <mt> is 1: +CMTI for each message stored
    int nextReference = 1;
    std::vector<SentSms> sent;

    using Handler = Outcome (Impl::*)(const Command&);
    struct Entry {
        Handler handler;
        bool needsSim; // refused with +CME ERROR while the SIM is not ready
    };

    static const std::map<std::string, Entry>& commands() {
        static const std::map<std::string, Entry> table = {
            {"", {&Impl::attention, false}},
            {"E", {&Impl::echoMode, false}},
            {"I", {&Impl::identity, false}},
            {"Z", {&Impl::reset, false}},
            {"D", {&Impl::dial, true}},
            {"H", {&Impl::hangUp, false}},
            {"+CGDCONT", {&Impl::packetContext, false}},
            {"+CSQ", {&Impl::signalQuality, false}},
            {"+ZDON", {&Impl::operatorInfo, true}},
            {"+ZPAS", {&Impl::networkState, false}},
            {"+ZOPERTE", {&Impl::setOperatorExtension, false}},
            {"+CPIN", {&Impl::pinEntry, false}},
            {"+ZPINPUK", {&Impl::attemptsLeft, false}},
            {"+CLCK", {&Impl::facilityLock, true}},
            {"+ZSNT", {&Impl::networkMode, false}},
            {"+ZOPRT", {&Impl::radio, false}},
            {"+CREG", {&Impl::circuitRegistration, false}},
            {"+CGREG", {&Impl::packetRegistration, false}},
            {"+CMGF", {&Impl::messageFormat, false}},
            {"+CSMS", {&Impl::messageService, false}},
            {"+CPMS", {&Impl::messageStorage, true}},
            {"+CMGR", {&Impl::readMessage, true}},
            {"+CMGD", {&Impl::deleteMessage, true}},
            {"+CMGL", {&Impl::listMessages, true}},
            {"+CMGS", {&Impl::sendMessage, true}},
            {"+CSCS", {&Impl::characterSet, false}},
            {"+CNMI", {&Impl::newMessageIndications, false}},
            {"+CSMP", {&Impl::textParameters, false}},
            {"+CUSD", {&Impl::ussd, true}},
            {"+COPS", {&Impl::operatorSelection, false}},
            {"+CFUN", {&Impl::functionality, false}},
            {"^SYSINFO", {&Impl::systemInfo, false}},
            {"^SYSCFG", {&Impl::systemConfig, false}},
        };
        return table;
    }

    Impl() {
        ussdAnswers["*100#"] = "Баланс: 123.45 р.";
        ussdAnswers["*102#"] = "Остаток пакета: 250 мин. и 1024 МБ";
        // A menu in the default alphabet, as networks send them: it shows how each coding travels.
        ussdAnswers["*105#"] = "1. Balance\r\n2. Packages\r\n3. Help";
        sms[0] = {"+79161234567", "24/03/15,10:21:05+12", "Баланс пополнен на 100.00 р. Спасибо!", false};
        sms[1] = {"Beeline", "24/03/16,18:40:33+12", "Welcome to the Beeline network", false};
        sms[2] = {"Билайн", "24/03/17,09:15:00+12", "Balance 95,40 rub, bonus 120 min", false};
    }

    bool registered() const { return online && sim == SimState::Ready; }
    // Registered and done searching: the network's operator and type are known.
    bool serving() const { return registered() && clock >= searchingUntil; }

    // --- line handling ---

    void receiveLine(std::string command, std::int64_t now) {
        if (command.empty()) return;
        log.push_back(command);
        clock = now;
        if (silent) return;
        std::string out = echo ? command + "\r" : std::string(); // echo as the line came in
        std::vector<std::pair<int, std::string>> later;
        if (upper(command.substr(0, 2)) == "AT") {
            const auto reply = execute(std::string_view(command).substr(2), later);
            if (!reply) later.clear();
            if (composing) {
                // The prompt in place of the result; a stick that never gives it leaves the
                // host waiting, still taking the text.
                if (promptDelay >= 0) queue(std::max(now + latency, lastReplyDue) + promptDelay, out + "\r\n> ");
                return;
            }
            out += reply.value_or("");
        }
        send(std::move(out), later, now);
    }

    // The reply to the commands of one line, or nothing when the line holds an unanswered one.
    std::optional<std::string> execute(std::string_view body, std::vector<std::pair<int, std::string>>& later) {
        std::string out;
        for (const std::string& text : splitOutsideQuotes(body, ';')) {
            const Command command = parseCommand(text);
            if (unanswered.count(command.name)) return std::nullopt;
            Outcome outcome = run(command);
            for (const std::string& line : outcome.info) out += frame(line);
            later.insert(later.end(), outcome.later.begin(), outcome.later.end());
            if (outcome.result != "OK") return out + frame(outcome.result);
        }
        return out + frame("OK");
    }

    Outcome run(const Command& command) {
        // Other makers know none of ZTE's own commands.
        if (personality && *personality != Personality::Zte && command.name.starts_with("+Z"))
            return *personality == Personality::Huawei ? Outcome{{}, "COMMAND NOT SUPPORT", {}} : error();
        // and only a Huawei knows Huawei's.
        if (personality && *personality != Personality::Huawei && command.name.starts_with("^")) return error();
        const auto it = commands().find(command.name);
        if (it == commands().end()) return error();
        if (it->second.needsSim && sim != SimState::Ready) return simRefusal();
        if (command.form == Form::Test) return ok();
        const bool wasRegistered = registered();
        Outcome outcome = (this->*it->second.handler)(command);
        reportRegistration(outcome, wasRegistered);
        return outcome;
    }

    Outcome simRefusal() const {
        switch (sim) {
        case SimState::AskingPin: return cme(kCmeSimPinRequired);
        case SimState::AskingPuk: return cme(kCmeSimPukRequired);
        case SimState::Absent: return cme(kCmeSimNotInserted);
        default: return cme(kCmeSimFailure);
        }
    }

    // With +CREG=1 / +CGREG=1 the stick reports each change of its registration.
    void reportRegistration(Outcome& outcome, bool wasRegistered) const {
        const bool now = registered();
        if (now == wasRegistered) return;
        const int delay = now ? kRegistrationMs : 0;
        const std::string state = now ? "1" : "0";
        if (cregMode > 0) outcome.later.emplace_back(delay, "+CREG: " + state);
        if (cgregMode > 0) outcome.later.emplace_back(delay, "+CGREG: " + state);
    }

    // --- output ---

    void send(std::string reply, const std::vector<std::pair<int, std::string>>& later, std::int64_t now) {
        if (reply.empty()) return;
        const std::int64_t due = std::max(now + latency, lastReplyDue);
        const std::size_t echoed = echo ? reply.find('\r') + 1 : 0;
        lastReplyDue = personality ? queueLikeARealStick(due, std::move(reply)) : queueReply(due, std::move(reply), echoed);
        for (const auto& [delay, text] : later) queueReply(due + delay, frame(text), std::string::npos);
        const std::vector<std::string> lines = chatter();
        if (lines.empty() || draw(0, 2) != 0) return;
        std::int64_t at = now + draw(0, 600);
        // A stick puts its own lines between the lines of a reply, never inside one.
        if (at > splitFrom && at < splitTo) at = splitTo;
        queue(at, frame(lines[static_cast<std::size_t>(draw(0, static_cast<int>(lines.size()) - 1))]));
    }

    std::int64_t splitFrom = 0; // the reads of the last reply cut in two
    std::int64_t splitTo = 0;

    // One reply in three is late and comes in two reads, cut at any point, the second up to
    // 700 ms after the first: longer than the shorter waits of a host.
    std::int64_t queueLikeARealStick(std::int64_t due, std::string bytes) {
        if (bytes.size() < 2 || draw(0, 2) != 0) {
            queue(due, std::move(bytes));
            return due;
        }
        const auto cut = static_cast<std::size_t>(draw(1, static_cast<int>(bytes.size()) - 1));
        const std::int64_t end = due + draw(50, 700);
        splitFrom = due;
        splitTo = end;
        queue(due, bytes.substr(0, cut));
        queue(end, bytes.substr(cut));
        return end;
    }

    // Where a reply is cut: `echoed` is the length of its echo (npos for an unsolicited line).
    std::size_t splitPoint(const std::string& bytes, std::size_t echoed) const {
        if (echoed != std::string::npos && splitAt == SplitAt::AfterEcho && echoed > 0 && echoed < bytes.size())
            return echoed;
        if (echoed != std::string::npos && splitAt == SplitAt::AfterFirstLine) {
            // The first information line begins after the echo's CR LF framing.
            const std::size_t lineEnd = bytes.find("\r\n", echoed + 2);
            if (lineEnd != std::string::npos && lineEnd + 2 < bytes.size()) return lineEnd + 2;
        }
        return bytes.size() / 2;
    }

    // Queues one reply, in two chunks when replies are split; gives the due time of its end.
    std::int64_t queueReply(std::int64_t due, std::string bytes, std::size_t echoed) {
        if (!split || bytes.size() < 2) {
            queue(due, std::move(bytes));
            return due;
        }
        const std::size_t cut = splitPoint(bytes, echoed);
        queue(due, bytes.substr(0, cut));
        queue(due + splitGap, bytes.substr(cut));
        return due + splitGap;
    }

    void queue(std::int64_t due, std::string bytes) {
        auto at = outbox.end();
        while (at != outbox.begin() && std::prev(at)->due > due) --at;
        outbox.insert(at, Chunk{due, std::move(bytes)});
        if (scheduled) scheduled(due);
    }

    void powerUp() {
        echo = true;
        online = true;
        cregMode = 0;
        cgregMode = 0;
        textMode = personality != Personality::Huawei;
        line.clear();
        if (pinLock && sim == SimState::Ready) sim = SimState::AskingPin;
    }

    // --- SIM ---

    // Compares a PIN with the SIM's; a wrong one spends an attempt, the last one blocks
    // the PIN so that only the PUK helps.
    bool verifyPin(const std::string& given) {
        if (given == pin) {
            pinLeft = kPinAttempts;
            return true;
        }
        if (--pinLeft <= 0) {
            pinLeft = 0;
            sim = SimState::AskingPuk;
        }
        return false;
    }

    Outcome unblock(const std::string& givenPuk, const std::string& newPin) {
        if (!wellFormedPin(newPin)) return cme(kCmeNotAllowed);
        if (givenPuk != puk) {
            if (--pukLeft <= 0) {
                pukLeft = 0;
                sim = SimState::Blocked;
            }
            return cme(kCmeIncorrectPassword);
        }
        pin = newPin;
        pinLeft = kPinAttempts;
        pukLeft = kPukAttempts;
        sim = SimState::Ready;
        return ok();
    }

    // --- handlers, one per command name ---

    Outcome attention(const Command&) { return ok(); }

    Outcome echoMode(const Command& c) {
        const std::string value = c.args.empty() ? "0" : c.args[0];
        if (value != "0" && value != "1") return error();
        echo = value == "1";
        return ok();
    }

    Outcome identity(const Command& c) {
        if (!c.args.empty() && c.args[0] != "0") return error();
        if (personality == Personality::Standard)
            return info("Manufacturer: Generic\r\n"
                        "Model: HSPA USB Modem\r\n"
                        "Revision: 1.0.4\r\n"
                        "IMEI: 356789012345682\r\n"
                        "+GCAP: +CGSM,+DS,+ES");
        if (personality == Personality::Huawei)
            return info("Manufacturer: huawei\r\n"
                        "Model: E1550\r\n"
                        "Revision: 11.608.12.02.143\r\n"
                        "IMEI: 356789012345674\r\n"
                        "+GCAP: +CGSM,+DS,+ES");
        return info("Manufacturer: ZTE INCORPORATED\r\n"
                    "Model: MF626\r\n"
                    "Revision: BD_BLNP673A2V1.0.0B09\r\n"
                    "IMEI: 356789012345674\r\n"
                    "+GCAP: +CGSM,+DS,+ES");
    }

    Outcome reset(const Command& c) {
        if (!c.args.empty() && c.args[0] != "0") return error();
        echo = true;
        return ok();
    }

    Outcome signalQuality(const Command& c) {
        if (c.form != Form::Action) return error();
        return info("+CSQ: " + std::to_string(online ? signal : 99) + ",99");
    }

    Outcome operatorInfo(const Command& c) {
        if (c.form != Form::Query) return error();
        if (!serving()) return info("+ZDON: \"\",\"\",\"\",\"ROAM_OFF\"");
        return info("+ZDON: \"" + operatorName + "\",\"" + operatorName + "\",\"25099\",\"ROAM_OFF\"");
    }

    // The type the stick is served with: what the network offers, within the chosen mode.
    std::string servingType() const {
        if (!serving()) return "No Service";
        const bool only2G = networkType.find("GPRS") != std::string::npos ||
                            networkType.find("EDGE") != std::string::npos || networkType == "GSM";
        if (radioMode == 1) return only2G ? networkType : "GPRS/EDGE";
        if (radioMode == 2 && only2G) return "No Service";
        return networkType;
    }

    Outcome networkState(const Command& c) {
        if (c.form != Form::Query) return error();
        const std::string domain = serving() ? "CS_PS" : "CS_ONLY";
        return info("+ZPAS: \"" + servingType() + "\",\"" + domain + "\"");
    }

    // +COPS? in the long alphanumeric format, with the access technology of 3GPP 27.007.
    Outcome operatorSelection(const Command& c) {
        if (c.form == Form::Set) return ok();
        if (c.form != Form::Query) return error();
        if (!serving()) return info("+COPS: 0");
        const std::string type = servingType();
        const char* act = type == "HSDPA" ? "4" : type == "GPRS/EDGE" || type == "EDGE" ? "3" : type == "GSM" ? "0" : "2";
        return info("+COPS: 0,0,\"" + operatorName + "\"," + act);
    }

    // +CFUN=0 takes the radio off the air, +CFUN=1 puts it back.
    Outcome functionality(const Command& c) {
        if (c.form == Form::Query) return info(std::string("+CFUN: ") + (online ? "1" : "0"));
        if (c.form != Form::Set || c.args.empty() || (c.args[0] != "0" && c.args[0] != "1")) return error();
        const bool on = c.args[0] == "1";
        if (on && !online) searchingUntil = clock + kRegistrationMs;
        online = on;
        return ok();
    }

    // Huawei's ^SYSINFO: service, domain, roaming, system mode (3 GSM, 5 WCDMA), SIM, lock,
    // submode (2 GPRS, 3 EDGE, 4 WCDMA, 5 HSDPA).
    Outcome systemInfo(const Command& c) {
        if (c.form != Form::Action) return error();
        if (!serving()) return info("^SYSINFO:0,0,0,0,1,,0");
        const std::string type = servingType();
        const bool gsm = type.find("GPRS") != std::string::npos || type.find("EDGE") != std::string::npos;
        return info(std::string("^SYSINFO:2,3,0,") + (gsm ? "3" : "5") + ",1,," +
                    (gsm ? "3" : type == "HSDPA" ? "5" : "4"));
    }

    // Huawei's ^SYSCFG=<mode>,<order>,<band>,<roam>,<domain>: 2 auto, 13 GSM only, 14 WCDMA only.
    Outcome systemConfig(const Command& c) {
        if (c.form == Form::Query)
            return info("^SYSCFG:" + std::string(radioMode == 1 ? "13,1" : radioMode == 2 ? "14,2" : "2,0") +
                        ",3FFFFFFF,1,2");
        if (c.form != Form::Set || c.args.size() != 5) return error();
        const int mode = c.args[0] == "13" ? 1 : c.args[0] == "14" ? 2 : c.args[0] == "2" ? 0 : -1;
        if (mode < 0) return error();
        if (mode != radioMode && online) searchingUntil = clock + kRegistrationMs;
        radioMode = mode;
        return ok();
    }

    Outcome setOperatorExtension(const Command& c) {
        if (c.form == Form::Query) return info("+ZOPERTE: \"" + operatorExtension + "\"");
        if (c.form != Form::Set || c.args.size() != 1) return error();
        operatorExtension = c.args[0];
        return ok();
    }

    Outcome pinEntry(const Command& c) {
        if (c.form == Form::Query) {
            switch (sim) {
            case SimState::Ready: return info("+CPIN: READY");
            case SimState::AskingPin: return info("+CPIN: SIM PIN");
            case SimState::AskingPuk: return info("+CPIN: SIM PUK");
            default: return simRefusal();
            }
        }
        if (c.form != Form::Set || c.args.empty() || c.args.size() > 2) return error();
        switch (sim) {
        case SimState::Ready: return cme(kCmeNotAllowed);
        case SimState::AskingPin:
            if (!wellFormedPin(c.args[0])) return cme(kCmeIncorrectPassword);
            if (!verifyPin(c.args[0])) return cme(kCmeIncorrectPassword);
            sim = SimState::Ready;
            return ok();
        case SimState::AskingPuk:
            if (c.args.size() < 2) return cme(kCmeSimPukRequired);
            return unblock(c.args[0], c.args[1]);
        default: return simRefusal();
        }
    }

    Outcome attemptsLeft(const Command& c) {
        if (c.form != Form::Query) return error();
        return info("+ZPINPUK: " + std::to_string(pinLeft) + "," + std::to_string(pukLeft));
    }

    // AT+CLCK="SC",<0|1>,"<pin>" switches the PIN lock; AT+CLCK="SC",2 asks for it.
    Outcome facilityLock(const Command& c) {
        if (c.form != Form::Set || c.args.size() < 2) return error();
        if (upper(c.args[0]) != "SC") return cme(kCmeNotSupported);
        const std::string& mode = c.args[1];
        if (mode == "2") return info(std::string("+CLCK: ") + (pinLock ? "1" : "0"));
        if ((mode != "0" && mode != "1") || c.args.size() != 3) return error();
        if (!wellFormedPin(c.args[2]) || !verifyPin(c.args[2])) return cme(kCmeIncorrectPassword);
        pinLock = mode == "1";
        return ok();
    }

    Outcome networkMode(const Command& c) {
        if (c.form == Form::Query)
            return info("+ZSNT: " + std::to_string(radioMode) + ",0," + std::to_string(radioPreference));
        if (c.form != Form::Set || c.args.size() != 3) return error();
        const auto mode = number(c.args[0]);
        const auto preference = number(c.args[2]);
        if (!mode || *mode > 2 || !number(c.args[1]) || !preference || *preference > 2) return error();
        // A new mode makes the stick leave its cell and register again in that mode.
        if (*mode != radioMode && online) searchingUntil = clock + kRegistrationMs;
        radioMode = *mode;
        radioPreference = *preference;
        return ok();
    }

    // The dialler's side: the APN of context 1, and the packet call. The stick answers CONNECT
    // and stays in command mode; what a dialler does after CONNECT is its own affair.
    Outcome packetContext(const Command& c) {
        if (c.form == Form::Query) return info("+CGDCONT: 1,\"IP\",\"" + apn + "\",\"0.0.0.0\",0,0");
        if (c.form != Form::Set || c.args.size() < 3 || c.args[0] != "1" || c.args[1] != "IP") return error();
        apn = c.args[2];
        return ok();
    }

    Outcome dial(const Command& c) {
        const std::string number = c.args.empty() ? std::string() : c.args[0];
        if (number != "*99#" && number != "*99***1#") return Outcome{{}, "NO CARRIER", {}};
        if (!registered()) return Outcome{{}, "NO CARRIER", {}};
        return Outcome{{}, "CONNECT", {}};
    }

    Outcome hangUp(const Command&) { return ok(); }

    // AT+ZOPRT=5 puts the stick on the air, 6 takes it off.
    Outcome radio(const Command& c) {
        if (c.form == Form::Query) return info(std::string("+ZOPRT: ") + (online ? "5" : "6"));
        if (c.form != Form::Set || c.args.size() != 1 || (c.args[0] != "5" && c.args[0] != "6")) return error();
        const bool on = c.args[0] == "5";
        if (on && !online) searchingUntil = clock + kRegistrationMs;
        online = on;
        return ok();
    }

    Outcome registration(const Command& c, int& mode, const char* name) {
        if (c.form == Form::Query)
            return info(std::string(name) + ": " + std::to_string(mode) + "," + (registered() ? "1" : "0"));
        if (c.form != Form::Set || c.args.size() != 1) return error();
        const auto value = number(c.args[0]);
        if (!value || *value > 2) return error();
        mode = *value;
        return ok();
    }
    Outcome circuitRegistration(const Command& c) { return registration(c, cregMode, "+CREG"); }
    Outcome packetRegistration(const Command& c) { return registration(c, cgregMode, "+CGREG"); }

    // Text mode; a Huawei also takes PDU mode back (AT+CMGF=0), which others refuse.
    Outcome messageFormat(const Command& c) {
        if (c.form == Form::Query) return info(textMode ? "+CMGF: 1" : "+CMGF: 0");
        if (c.form != Form::Set || c.args.size() != 1) return error();
        if (c.args[0] == "1") {
            textMode = true;
            return ok();
        }
        if (c.args[0] != "0") return error();
        if (personality != Personality::Huawei) return cms(kCmsNotSupported);
        textMode = false;
        return ok();
    }

    Outcome messageService(const Command& c) {
        if (c.form == Form::Query) return info("+CSMS: 0,1,1,1");
        if (c.form != Form::Set || c.args.size() != 1 || (c.args[0] != "0" && c.args[0] != "1")) return error();
        return info("+CSMS: 1,1,1");
    }

    Outcome messageStorage(const Command& c) {
        const std::string used = std::to_string(sms.size());
        const std::string total = std::to_string(kSmsCapacity);
        if (c.form == Form::Query) {
            const std::string one = "\"SM\"," + used + "," + total;
            return info("+CPMS: " + one + "," + one + "," + one);
        }
        if (c.form != Form::Set || c.args.empty() || c.args.size() > 3) return error();
        for (const std::string& storage : c.args)
            if (upper(storage) != "SM") return cms(kCmsNotSupported);
        const std::string one = used + "," + total;
        return info("+CPMS: " + one + "," + one + "," + one);
    }

    Outcome readMessage(const Command& c) {
        const auto index = c.form == Form::Set && c.args.size() == 1 ? number(c.args[0]) : std::nullopt;
        if (!index) return error();
        if (*index >= kSmsCapacity) return cms(kCmsInvalidIndex);
        const auto it = sms.find(*index);
        if (it == sms.end()) return ok(); // an empty slot: a bare OK, as ZTE sticks answer
        Sms& message = it->second;
        if (!textMode) {
            // PDU mode: +CMGR: <stat>,,<length>, then the SMS-DELIVER in hex. The length
            // counts the octets after the service centre's address (here its one length octet).
            const std::string pdu = encodeSmsDeliver(ansi(message.sender), ansi(message.body));
            const std::string header = "+CMGR: " + std::string(message.read ? "1" : "0") + ",," +
                                       std::to_string(pdu.size() / 2 - 1);
            message.read = true;
            return info(header + "\r\n" + pdu);
        }
        const std::string header = "+CMGR: \"" + std::string(message.read ? "REC READ" : "REC UNREAD") + "\",\"" +
                                   smsField(message.sender) + "\",,\"" + message.timestamp + "\"";
        message.read = true;
        return info(header + "\r\n" + smsField(message.body));
    }

    // AT+CMGD=<index>[,<flag>]: flag 0 deletes the index; 1 to 3 every read message (the
    // SIM here holds received messages only); 4 every message.
    Outcome deleteMessage(const Command& c) {
        if (c.form != Form::Set || c.args.empty() || c.args.size() > 2) return error();
        const auto index = number(c.args[0]);
        const auto flag = c.args.size() == 2 ? number(c.args[1]) : std::optional<int>(0);
        if (!index || !flag || *flag > 4) return error();
        if (*flag == 0) {
            if (*index >= kSmsCapacity) return cms(kCmsInvalidIndex);
            sms.erase(*index);
            return ok();
        }
        std::erase_if(sms, [&](const auto& slot) { return *flag == 4 || slot.second.read; });
        return ok();
    }

    // The operator's menu of two levels behind *222#: each reply chooses by its number; a
    // choice that leads to no further menu ends the dialogue with its text.
    struct MenuStep {
        std::string text;
        bool more; // the network waits for another reply
    };
    std::optional<MenuStep> menuStep(const std::string& input) {
        if (menuLevel.empty()) {
            if (input != kMenuCode) return std::nullopt;
            menuLevel = "top";
            return MenuStep{"1 Баланс\n2 Тарифы", true};
        }
        const std::string level = menuLevel;
        menuLevel.clear();
        if (level == "top" && input == "1") return MenuStep{ussdAnswers["*100#"], false};
        if (level == "top" && input == "2") {
            menuLevel = "tariffs";
            return MenuStep{"1 Простой\n2 Безлимит", true};
        }
        if (level == "tariffs" && (input == "1" || input == "2"))
            return MenuStep{std::string("Тариф «") + (input == "1" ? "Простой" : "Безлимит") + "» подключён", false};
        return MenuStep{"Неверный выбор", false};
    }

    // AT+CMGL="ALL" (or another status): every stored message in index order, each read
    // unread one marked read, as a listing in text mode does.
    Outcome listMessages(const Command& c) {
        if (c.form != Form::Set || c.args.size() != 1) return error();
        const std::string status = upper(c.args[0]);
        Outcome outcome;
        for (auto& [index, message] : sms) {
            const char* stat = message.read ? "REC READ" : "REC UNREAD";
            if (status != "ALL" && status != stat) continue;
            outcome.info.push_back("+CMGL: " + std::to_string(index) + ",\"" + stat + "\",\"" + smsField(message.sender) +
                                   "\",,\"" + message.timestamp + "\"\r\n" + smsField(message.body));
            message.read = true;
        }
        return outcome;
    }

    // AT+CMGS="<number>": the prompt; the text that follows is taken by compose().
    Outcome sendMessage(const Command& c) {
        if (c.form != Form::Set || c.args.size() != 1 || c.args[0].empty()) return error();
        if (!registered()) return cms(kCmsNoNetwork);
        composing = true;
        composeTo = c.args[0];
        composed.clear();
        return ok();
    }

    // AT+CNMI=<mode>,<mt>,...: only <mt> 1 (store, then announce the index) is told apart.
    Outcome newMessageIndications(const Command& c) {
        if (c.form == Form::Query) return info(std::string("+CNMI: 2,") + (announceNew ? "1" : "0") + ",0,0,0");
        if (c.form != Form::Set || c.args.empty() || c.args.size() > 5) return error();
        for (const std::string& a : c.args)
            if (!number(a)) return error();
        announceNew = c.args.size() > 1 && c.args[1] == "1";
        return ok();
    }

    Outcome characterSet(const Command& c) {
        if (c.form == Form::Query) return info("+CSCS: \"" + charset + "\"");
        if (c.form != Form::Set || c.args.size() != 1) return error();
        const std::string name = upper(c.args[0]);
        if (name != "IRA" && name != "GSM" && name != "UCS2") return error();
        charset = name;
        return ok();
    }

    Outcome textParameters(const Command& c) {
        if (c.form == Form::Query) return info("+CSMP: " + textParams);
        if (c.form != Form::Set || c.args.size() != 4) return error();
        for (const std::string& a : c.args)
            if (!number(a)) return error();
        textParams = c.args[0] + "," + c.args[1] + "," + c.args[2] + "," + c.args[3];
        return ok();
    }

    // A byte of the text after the prompt: Ctrl+Z sends it, ESC drops it, CR asks for more.
    void compose(char c, std::int64_t now) {
        if (c == 0x1B) {
            composing = false;
            send(frame("OK"), {}, now);
            return;
        }
        if (c != 0x1A) {
            composed += c;
            if (echo) queue(now, c == '\r' ? std::string("\r\n> ") : std::string(1, c));
            return;
        }
        composing = false;
        const bool ucs2 = charset == "UCS2";
        if (sendFailure != 0) {
            send(std::string(echo ? "\x1A" : "") + frame("+CMS ERROR: " + std::to_string(sendFailure)), {}, now);
            return;
        }
        sent.push_back({ucs2 ? utf8OfUcs2Hex(composeTo) : composeTo, ucs2 ? utf8OfUcs2Hex(composed) : composed,
                        ucs2 ? 8 : 0});
        const int reference = nextReference++;
        send(std::string(echo ? "\x1A" : "") + frame("+CMGS: " + std::to_string(reference)) + frame("OK"), {}, now);
    }

    // AT+CUSD=1,<code>,15: OK at once, the network's answer later as an unsolicited line.
    Outcome ussd(const Command& c) {
        if (c.form == Form::Query) return info("+CUSD: 1");
        if (c.form != Form::Set || c.args.empty()) return error();
        if (c.args[0] == "2") { // ends a session
            menuLevel.clear();
            return ok();
        }
        if (c.args[0] != "0" && c.args[0] != "1") return error();
        if (c.args.size() < 2) return ok(); // only the presentation setting
        if (c.args[1].empty()) return error();
        if (!registered()) return cme(kCmeNoNetwork);
        Outcome outcome;
        if (const std::optional<MenuStep> step = menuStep(c.args[1])) {
            outcome.later.emplace_back(ussdDelay, "+CUSD: " + std::string(step->more ? "1" : "0") + "," +
                                                      ussdField(step->text));
            return outcome;
        }
        const auto it = ussdAnswers.find(c.args[1]);
        const std::string answer = it != ussdAnswers.end() ? it->second : "Неизвестный запрос";
        outcome.later.emplace_back(ussdDelay, "+CUSD: 0," + ussdField(answer));
        return outcome;
    }

    // The answer's text and coding scheme as the stick frames them.
    std::string ussdField(const std::string& utf8) const {
        const std::string text = ansi(utf8);
        const std::string septets = ansiToGsm(text);
        const bool defaultAlphabet = gsmToAnsi(septets) == text;
        if (!defaultAlphabet || ussdCoding == UssdCoding::Ucs2) return "\"" + ucs2Hex(utf8) + "\",72";
        if (ussdCoding == UssdCoding::PlainText) return "\"" + text + "\",15";
        return "\"" + hexOfBytes(packSeptets(septets)) + "\",15";
    }
};

SimulatedModem::SimulatedModem() : impl_(std::make_shared<Impl>()) {}

void SimulatedModem::receive(std::string_view bytes, std::int64_t nowMs) {
    if (!impl_->plugged) return;
    for (char c : bytes) {
        if (impl_->composing) {
            impl_->compose(c, nowMs);
            continue;
        }
        // Hosts end a line with CR LF; the LF is left over in front of the next line.
        if (c == '\n') continue;
        if (c != '\r') {
            impl_->line += c;
            continue;
        }
        std::string command;
        command.swap(impl_->line);
        impl_->receiveLine(std::move(command), nowMs);
    }
}

std::optional<std::int64_t> SimulatedModem::nextDue() const {
    if (impl_->outbox.empty()) return std::nullopt;
    return impl_->outbox.front().due;
}

std::vector<std::string> SimulatedModem::takeDue(std::int64_t nowMs) {
    std::vector<std::string> due;
    while (!impl_->outbox.empty() && impl_->outbox.front().due <= nowMs) {
        due.push_back(std::move(impl_->outbox.front().bytes));
        impl_->outbox.pop_front();
    }
    return due;
}

void SimulatedModem::setOutputScheduled(std::function<void(std::int64_t)> callback) {
    impl_->scheduled = std::move(callback);
}

void SimulatedModem::setPin(std::string pin) {
    impl_->pin = std::move(pin);
    if (impl_->pinLock && impl_->sim == SimState::Ready) impl_->sim = SimState::AskingPin;
}

void SimulatedModem::setPuk(std::string puk) { impl_->puk = std::move(puk); }

void SimulatedModem::setPinLock(bool on) {
    impl_->pinLock = on;
    if (on && impl_->sim == SimState::Ready) impl_->sim = SimState::AskingPin;
    if (!on && impl_->sim == SimState::AskingPin) impl_->sim = SimState::Ready;
}

void SimulatedModem::setSimState(SimState state) {
    impl_->sim = state;
    if (state == SimState::AskingPuk) impl_->pinLeft = 0; // the PIN is used up by then
}
void SimulatedModem::setSignal(int rssi) { impl_->signal = rssi; }
void SimulatedModem::setOperator(std::string name) { impl_->operatorName = std::move(name); }
void SimulatedModem::setNetworkType(std::string type) { impl_->networkType = std::move(type); }
void SimulatedModem::setEcho(bool on) { impl_->echo = on; }

void SimulatedModem::setUssdAnswer(std::string code, std::string utf8Text) {
    impl_->ussdAnswers[std::move(code)] = std::move(utf8Text);
}

void SimulatedModem::setUssdDelay(int ms) { impl_->ussdDelay = ms; }
void SimulatedModem::setUssdCoding(UssdCoding coding) { impl_->ussdCoding = coding; }

void SimulatedModem::addSms(std::string sender, std::string timestamp, std::string utf8Body, bool read) {
    for (int index = 0; index < kSmsCapacity; ++index) {
        if (impl_->sms.count(index)) continue;
        impl_->sms[index] = {std::move(sender), std::move(timestamp), std::move(utf8Body), read};
        return;
    }
}

void SimulatedModem::addSmsAt(int index, std::string sender, std::string timestamp, std::string utf8Body, bool read) {
    if (index < 0 || index >= kSmsCapacity) return;
    impl_->sms[index] = {std::move(sender), std::move(timestamp), std::move(utf8Body), read};
}

void SimulatedModem::clearSms() { impl_->sms.clear(); }
bool SimulatedModem::receiveSms(std::string sender, std::string timestamp, std::string utf8Body, std::int64_t nowMs) {
    for (int index = 0; index < kSmsCapacity; ++index) {
        if (impl_->sms.count(index)) continue;
        impl_->sms[index] = {std::move(sender), std::move(timestamp), std::move(utf8Body), false};
        if (impl_->announceNew && impl_->plugged) impl_->queue(nowMs, frame("+CMTI: \"SM\"," + std::to_string(index)));
        return true;
    }
    return false;
}

void SimulatedModem::endUssdMenu(std::int64_t atMs) {
    impl_->menuLevel.clear();
    impl_->queue(atMs, frame("+CUSD: 2"));
}
void SimulatedModem::setPromptDelay(int ms) { impl_->promptDelay = ms; }
void SimulatedModem::setSendFailure(int cmsError) { impl_->sendFailure = cmsError; }
const std::vector<SimulatedModem::SentSms>& SimulatedModem::sentSms() const { return impl_->sent; }
std::string SimulatedModem::characterSet() const { return impl_->charset; }
std::string SimulatedModem::textModeParameters() const { return impl_->textParams; }
SimulatedModem::SimState SimulatedModem::simState() const { return impl_->sim; }
bool SimulatedModem::pinLock() const { return impl_->pinLock; }
int SimulatedModem::pinAttemptsLeft() const { return impl_->pinLeft; }
int SimulatedModem::pukAttemptsLeft() const { return impl_->pukLeft; }
int SimulatedModem::radioMode() const { return impl_->radioMode; }
bool SimulatedModem::online() const { return impl_->online; }
std::size_t SimulatedModem::smsCount() const { return impl_->sms.size(); }

void SimulatedModem::setLatency(int ms) { impl_->latency = ms; }

void SimulatedModem::setSplitReplies(bool on, int gapMs, SplitAt at) {
    impl_->split = on;
    impl_->splitGap = gapMs;
    impl_->splitAt = at;
}

void SimulatedModem::injectUnsolicited(std::int64_t atMs, std::string line) {
    impl_->queue(atMs, frame(line));
}

void SimulatedModem::setPersonality(Personality personality, std::uint32_t seed) {
    impl_->personality = personality;
    impl_->textMode = personality != Personality::Huawei;
    if (personality == Personality::Huawei) impl_->ussdCoding = UssdCoding::PackedSeptets;
    impl_->random.seed(seed);
}

std::optional<SimulatedModem::Personality> SimulatedModem::personalityNamed(std::string_view name) {
    if (name == "zte") return Personality::Zte;
    if (name == "huawei") return Personality::Huawei;
    if (name == "standard") return Personality::Standard;
    return std::nullopt;
}

void SimulatedModem::setSilent(bool on) { impl_->silent = on; }

void SimulatedModem::setUnanswered(std::string commandName, bool on) {
    if (on)
        impl_->unanswered.insert(upper(commandName));
    else
        impl_->unanswered.erase(upper(commandName));
}

void SimulatedModem::unplug() {
    impl_->plugged = false;
    impl_->composing = false;
    impl_->outbox.clear();
    impl_->line.clear();
}

void SimulatedModem::plugIn() {
    if (impl_->plugged) return;
    impl_->plugged = true;
    impl_->powerUp();
}

bool SimulatedModem::plugged() const { return impl_->plugged; }
const std::vector<std::string>& SimulatedModem::commandLog() const { return impl_->log; }

} // namespace korvelin::sim
