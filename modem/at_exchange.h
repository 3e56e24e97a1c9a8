#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "modem/cut_reply.h"
#include "modem/reply_collector.h"

namespace korvelin {

class TForm1;
class Control;
class ComPort;
class MessageLoop;

// A query that waits for a usable answer gets this many tries before it gives up: about
// 10 s at a 250 ms wait, 20 s at 500 ms. A stick that has just left its CD mode needs a few
// seconds before it answers sensibly; one that stays silent that long is not going to.
constexpr int kPatientTries = 40;

// How a query's value comes out of its answer: a cut on the answer as the stick frames it,
// the answer line's text after its prefix, the first field of that line, or the query's own
// reading of the line.
enum class Take { Cut, Rest, FirstField, Line };

// The result prefixes of the lines that answer a query, its known variants among them; none
// for a query answered by every line the stick sends back (ATI).
using AnswerPrefixes = std::array<std::string_view, 2>;

// One modem query as data: the line written (CR LF is added), the wait after it, the lines
// that answer it, how the value comes out of the answer, what makes the value usable, and
// how many tries it gets.
struct AtQuery {
    std::string_view command;
    std::int32_t waitMs;
    AnswerPrefixes answers;
    Take take;
    CutVariant cut;
    std::string_view marker;
    std::string_view end;
    bool (*usable)(const std::string& value);
    int maxTries;
    std::string (*fromLine)(std::string_view line) = nullptr; // Take::Line

    // The prefixes in use: the array's empty places are left out.
    std::span<const std::string_view> prefixes() const;
};

// A value that is a whole number (`IsInteger`), as the number queries want it.
bool isIntegerValue(const std::string& value);
// A SIM state that settles the SIM check: one the SIM gives when it is ready or wants a
// code. Any other (no SIM, a busy or failed SIM, no answer) is asked for again.
bool isSimState(const std::string& state);
// A SIM the stick can register with: READY, or one that wants its PIN2 or PUK2, which it
// asks for only after a failed PIN2 command and which blocks no data.
bool isSimReady(const std::string& state);
// AT+CPIN?: the SIM state, asked every half second until it can be read. The value is the
// text after "+CPIN:", or the error line when the stick answers with one (no SIM, SIM busy).
inline constexpr AtQuery kSimStateQuery{"AT+CPIN?", 500, {"+CPIN:"}, Take::Rest, CutVariant::E, "N:", "\r",
                                        isSimState, kPatientTries};
// Shown when the SIM gave no readable answer within the tries of a query.
inline constexpr const char* kSimSilent = "SIM карта не отвечает !";

// What an exchange began with, looked at after each of its waits: handlers run inside a wait,
// and STOP, the exit, a re-registration or a vanished stick may have ended the session, the
// port or the program meanwhile. An exchange whose guard no longer holds ends at once: it
// writes nothing more and shows nothing of what it read.
class ExchangeGuard {
public:
    explicit ExchangeGuard(const TForm1& form);
    // The program is not ending, the port is open and still the one the exchange began on,
    // and the session the exchange began in, if any, still runs.
    bool holds() const;
    // Ended by the exit: the program is closing, so the exchange leaves its controls as they are.
    bool exiting() const;

private:
    const TForm1& form_;
    std::uint64_t opening_;
    bool portOpen_;
    bool inSession_;
};

// One exchange of a query: writes its line, waits its time, and a late while more when the
// reply has begun but not ended, then answers the value taken from the reply ("" when the
// reply holds no answer). An error result is the value of a query that reads the rest of its
// line, so that the SIM check can tell "no SIM" from silence.
std::string askOnce(TForm1& form, const AtQuery& query);

// After a command's wait: waits, up to kLateReplyWaitMs more, for `finished` to come true. Over
// at once when the application is asked to end.
void waitForLateReply(MessageLoop& loop, const std::function<bool()>& finished);

// Write, wait, cut, repeat: puts each cut into `target` when one is given and returns the
// first usable value. Gives up with nullopt after the query's tries, or at once (after the
// current wait, before writing or showing anything more) when what it began with has gone:
// the program, the port, the session (see ExchangeGuard).
std::optional<std::string> runQuery(TForm1& form, const AtQuery& query, Control* target = nullptr);

// After a query gave up: closes the port, unless something else still uses it, a session or
// an exchange whose wait this handler runs inside. Pulling the port from under them would
// fail their next write.
void letPortGoUnlessInUse(TForm1& form);

// Opens the port when it is closed. The open's own error is not shown: the callers report a
// port that cannot be opened in their own way. Answers whether the port is open now.
bool openQuietly(ComPort& port);

// START has put STOP in its place: a session is under way, even if its port has just failed.
bool sessionShown(const TForm1& form);
// A modem session runs: START has finished, STOP has not been pressed since, the port is open.
bool sessionRunning(const TForm1& form);
// Starts the signal poll again after an exchange that stopped it, but only while a session
// runs: on a closed port each of its queries would end in an error report.
void resumeSignalPoll(TForm1& form);

// Writes a line of an exchange that runs inside the session: a USSD request, the SMS
// reading's questions, the deletion, a mode command, a query. A stick pulled out fails it, and the session ends as a
// failed refresh ends it, with the one report, so that no later refresh reports it again.
// Outside a session the line is written as any other.
void writeInSession(TForm1& form, const std::string& line);

// The device path of a port name ("COM5" -> "\\.\COM5"), as the port tests take it.
std::string devicePathOf(const std::string& portName);

} // namespace korvelin
