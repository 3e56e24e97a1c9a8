/*
 * SmsExchange holds the form's SMS menu items and its signal poll for one exchange with the stick,
 * and gives them back when it is destroyed. The constructor takes them only when a session runs
 * and no other SMS reading is under way. ask() restarts the messages collector, writes the command
 * and waits. await() ends its wait once the reply has ended and gone quiet, or once its time bound
 * runs out.
 */
#include "modem/sms_exchange.h"

#include "app/dispatch.h"
#include "app/form1.h"
#include "app/text.h"
#include "modem/at_channel.h"
#include "modem/at_exchange.h"
#include "modem/reply_collector.h"
#include "modem/sms.h"

namespace korvelin {

SmsExchange::SmsExchange(TForm1& form) : f_(form) {
    if (!sessionRunning(f_)) {
        failure_ = ansi(kSmsNoSession);
        return;
    }
    if (f_.smsReading) {
        failure_ = ansi(kSmsBusy);
        return;
    }
    // Only a ready exchange has taken anything, so the destructor restores only when ready_ is
    // set.
    ready_ = true;
    // The items' earlier states are saved, so the destructor restores them instead of enabling
    // both.
    n11Enabled_ = f_.N11.enabled();
    n12Enabled_ = f_.N12.enabled();
    f_.smsReading = true;
    f_.Timer4.setEnabled(false);
    setEnabled({&f_.N11, &f_.N12}, false);
}

SmsExchange::~SmsExchange() {
    if (!ready_) return;
    f_.messagesReply.stop();
    f_.smsReading = false;
    f_.N11.setEnabled(n11Enabled_);
    f_.N12.setEnabled(n12Enabled_);
    resumeSignalPoll(f_);
}

bool SmsExchange::write(std::string_view bytes) {
    try {
        writeInSession(f_, std::string(bytes));
        return true;
    } catch (const KorvelinError& e) {
        // The session has ended with its one report; the window says it too.
        failure_ = e.what();
        return false;
    }
}

std::optional<std::string> SmsExchange::ask(std::string_view bytes, std::int32_t waitMs, const Ended& ended) {
    // Collecting restarts before the write, so a reply that comes at once is kept.
    f_.messagesReply.start();
    if (!write(bytes)) return std::nullopt;
    return await(waitMs, ended);
}

std::optional<std::string> SmsExchange::await(std::int32_t waitMs, const Ended& ended) {
    MessageLoop& loop = f_.platform.loop;
    const ReplyCollector& reply = f_.messagesReply;
    const std::uint32_t start = loop.tickCount();
    std::uint32_t lastByte = start;
    std::size_t seen = reply.text().size();
    while (!loop.quitRequested()) {
        const std::uint32_t now = loop.tickCount();
        // Unsigned tick differences stay right across a tick-count wraparound; any new byte
        // restarts the kSmsQuietMs interval.
        if (static_cast<std::int64_t>(now - lastByte) >= kSmsQuietMs && ended(reply.text())) return reply.text();
        // At the hard bound whatever came is returned, complete or not.
        if (static_cast<std::int64_t>(now - start) >= waitMs + kLateReplyWaitMs) return reply.text();
        // A lost port ends the wait as no reply.
        if (!f_.ComPort.Connected()) break;
        DelayWithMessages(loop, 0);
        if (reply.text().size() != seen) {
            seen = reply.text().size();
            lastByte = loop.tickCount();
        }
    }
    failure_ = ansi(kSmsNoReply);
    return std::nullopt;
}

} // namespace korvelin
