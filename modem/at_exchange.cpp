/*
 * Runs modem queries described as AtQuery data. askOnce writes the command, waits with messages,
 * re-reads the reply from Memo1 and takes the value out of it, and runQuery repeats that until the
 * value is usable. An ExchangeGuard taken before the first write is checked after each wait,
 * because handlers running inside it may close the port or end the session.
 */
#include "modem/at_exchange.h"

#include "app/form1.h"
#include "app/text.h"

namespace korvelin {

std::span<const std::string_view> AtQuery::prefixes() const {
    std::size_t n = 0;
    while (n < answers.size() && !answers[n].empty()) ++n;
    return {answers.data(), n};
}

ExchangeGuard::ExchangeGuard(const TForm1& form)
    : form_(form), opening_(form.ComPort.Opening()), portOpen_(form.ComPort.Connected()), inSession_(sessionShown(form)) {}

bool ExchangeGuard::holds() const {
    if (exiting()) return false;
    // A port closed when the exchange began is not checked; one that was open must still be open
    // with the same count of opens, so a close and reopen during a wait ends the exchange too.
    if (portOpen_ && (!form_.ComPort.Connected() || form_.ComPort.Opening() != opening_)) return false;
    return !inSession_ || sessionShown(form_);
}

bool ExchangeGuard::exiting() const { return form_.platform.loop.quitRequested(); }

void waitForLateReply(MessageLoop& loop, const std::function<bool()>& finished) {
    const std::uint32_t start = loop.tickCount();
    while (!finished() && !loop.quitRequested() &&
           static_cast<std::uint32_t>(loop.tickCount() - start) < static_cast<std::uint32_t>(kLateReplyWaitMs))
        DelayWithMessages(loop, 0);
}

namespace {

std::string valueOf(const AtQuery& query, const Reply& reply) {
    const std::span<const std::string_view> prefixes = query.prefixes();
    if (!reply.complete()) return {};
    if (query.take == Take::Cut) return CutReply(query.cut, reply.answerText(prefixes), query.marker, query.end);
    const std::string_view line = reply.answerLine(prefixes);
    // An error with its cause ("+CME ERROR: 10") says something; a bare ERROR does not.
    const bool namedError = reply.final.starts_with("+CME ERROR:") || reply.final.starts_with("+CMS ERROR:");
    // "+CME ERROR: 10" with no "+CPIN:" line gives that error line to a Rest query; a bare ERROR,
    // or any other take, gives an empty value.
    if (line.empty()) return query.take == Take::Rest && namedError ? std::string(reply.final) : std::string();
    if (query.take == Take::Rest) return answerRest(line);
    // A Take::Line query must carry fromLine, which is called without a check.
    if (query.take == Take::Line) return query.fromLine(line);
    return answerFields(line).front();
}

} // namespace

std::string askOnce(TForm1& form, const AtQuery& query) {
    MessageLoop& loop = form.platform.loop;
    writeInSession(form, std::string(query.command) + "\r\n");
    DelayWithMessages(loop, query.waitMs);
    // Each call re-reads the memo, which the receive handlers fill during the waits, so the late
    // wait sees the reply grow.
    const auto reply = [&] { return readReply(form.Memo1.text(), query.command, query.prefixes()); };
    if (reply().begun) waitForLateReply(loop, [&] { return reply().complete(); });
    return valueOf(query, reply());
}

std::optional<std::string> runQuery(TForm1& form, const AtQuery& query, Control* target) {
    const ExchangeGuard guard(form);
    // The exit has closed the port: a write now would only report that.
    if (guard.exiting()) return std::nullopt;
    for (int tries = 0; tries < query.maxTries; ++tries) {
        std::string value = askOnce(form, query);
        if (!guard.holds()) break;
        // Every try's value is shown, unusable ones included; the guard check before it keeps the
        // controls of an ended exchange untouched.
        if (target) target->setText(value);
        if (query.usable(value)) return value;
    }
    return std::nullopt;
}

void letPortGoUnlessInUse(TForm1& form) {
    if (sessionShown(form) || waitsInProgress() > 0) return;
    form.ComPort.Close();
}

bool openQuietly(ComPort& port) {
    try {
        port.Open();
    } catch (const KorvelinError&) {
    }
    return port.Connected();
}

std::string devicePathOf(const std::string& portName) { return "\\\\.\\" + portName; }

bool isIntegerValue(const std::string& value) { return IsInteger(value); }

bool isSimState(const std::string& state) {
    for (std::string_view settled : {"READY", "SIM PIN", "SIM PUK", "SIM PIN2", "SIM PUK2"})
        if (state == settled) return true;
    return false;
}

bool isSimReady(const std::string& state) { return state == "READY" || state == "SIM PIN2" || state == "SIM PUK2"; }

bool sessionShown(const TForm1& form) { return form.Button3.visible(); }

bool sessionRunning(const TForm1& form) { return sessionShown(form) && form.ComPort.Connected(); }

void resumeSignalPoll(TForm1& form) {
    if (sessionRunning(form)) form.Timer4.setEnabled(true);
}

} // namespace korvelin
