#include "modem/at_exchange.h"

#include "app/form1.h"
#include "app/text.h"

namespace korvelin {

std::optional<std::string> runQuery(TForm1& form, const AtQuery& query, Control* target) {
    MessageLoop& loop = form.platform.loop;
    const std::string line = std::string(query.command) + "\r\n";
    for (int tries = 0; tries < query.maxTries; ++tries) {
        // The exit has closed the port: a write now would only report that.
        if (loop.quitRequested()) break;
        form.ComPort.WriteText(line);
        DelayWithMessages(loop, query.waitMs);
        std::string value = CutReply(query.cut, form.Memo1.text(), query.marker, query.end);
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

bool isSimState(const std::string& state) { return state.size() >= 5 && state.size() <= 7; }

bool sessionShown(const TForm1& form) { return form.Button3.visible(); }

bool sessionRunning(const TForm1& form) { return sessionShown(form) && form.ComPort.Connected(); }

void resumeSignalPoll(TForm1& form) {
    if (sessionRunning(form)) form.Timer4.setEnabled(true);
}

} // namespace korvelin
