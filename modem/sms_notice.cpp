#include "modem/sms_notice.h"

#include <cstdint>

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_channel.h"
#include "modem/at_exchange.h"
#include "modem/reply_collector.h"
#include "modem/sms.h"
#include "modem/sms_exchange.h"
#include "modem/ussd.h"

namespace korvelin {
namespace {

// Mode 2 buffers the notices while the port is busy with a data call; 1 stores the message
// and announces its index (3GPP 27.005 3.4.1).
constexpr std::string_view kNoticeSetting = "+CNMI=2,1,0,0,0";
constexpr const char* kNewSmsTitle = "Новое SMS";
constexpr std::size_t kLineLimit = 256;

} // namespace

// Right after the storage's setting, which it belongs with: a stick drops the rest of a line
// after a command it refuses, and the maker's commands come later.
std::string withNewMessageNotice(const TForm1& f, const std::string& startLine) {
    if (!f.smsNotify.checked() || !startLine.ends_with("\r\n")) return startLine;
    constexpr std::string_view kStorage = "+CPMS=\"SM\"";
    const std::size_t at = startLine.find(kStorage);
    if (at == std::string::npos)
        return startLine.substr(0, startLine.size() - 2) + ";" + std::string(kNoticeSetting) + "\r\n";
    std::string line = startLine;
    line.insert(at + kStorage.size(), ";" + std::string(kNoticeSetting));
    return line;
}

std::optional<int> announcedIndex(std::string_view line) {
    if (!line.starts_with("+CMTI:")) return std::nullopt;
    const std::vector<std::string> fields = answerFields(line);
    std::int32_t index = 0;
    if (fields.size() != 2 || fields[1].empty() || !consistsOf(fields[1], "0123456789") || !IsInteger(fields[1], &index))
        return std::nullopt;
    return index;
}

void TForm1::smsNotifyClick() { settingsStore().writeFlag("SmsNotify", smsNotify.checked()); }

// Every chunk read: a +CMTI line, wherever it falls among the replies, queues its message.
void TForm1::NoticeNewMessages(std::string_view chunk) {
    for (char c : chunk) {
        if (c != '\r' && c != '\n') {
            if (newSmsLine.size() < kLineLimit) newSmsLine += c;
            continue;
        }
        const std::optional<int> index = announcedIndex(newSmsLine);
        newSmsLine.clear();
        if (!index || !smsNotify.checked()) continue;
        newSmsIndexes.push_back(*index);
        newSmsTimer.setEnabled(true);
    }
}

// Reads the first message announced and shows it, once no other exchange waits for a reply:
// its question would land in the middle of theirs.
void TForm1::newSmsTimerTimer() {
    if (!sessionShown(*this) || newSmsIndexes.empty()) {
        newSmsIndexes.clear();
        newSmsTimer.setEnabled(false);
        return;
    }
    if (!sessionRunning(*this) || smsReading || waitsInProgress() > 0) return;
    const int index = newSmsIndexes.front();
    newSmsIndexes.erase(newSmsIndexes.begin());
    if (newSmsIndexes.empty()) newSmsTimer.setEnabled(false);
    SmsExchange exchange(*this);
    if (!exchange.ready()) return;
    const std::optional<std::string> received =
        exchange.ask("AT+CMGR=" + std::to_string(index) + "\r\n", kCommandWaitMs,
                     [index](std::string_view r) { return smsReplyComplete(r, index); });
    if (!received) return;
    const std::optional<SmsReply> reply = findSmsReply(*received, index);
    if (!reply) return;
    const std::string decoded = reply->decoded ? reply->text : decodeIfUcs2(reply->text);
    ShowTrayBalloon(ansi(kNewSmsTitle), ansi("От кого:  ") + shownSender(*reply) + "\r" + ansi("Текст:  ") +
                                            (decoded.empty() ? reply->text : decoded));
}

} // namespace korvelin
