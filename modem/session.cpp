// The modem session: START and STOP, the status queries and the timers that refresh them.

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"
#include "modem/dialect.h"
#include "modem/network_mode.h"
#include "modem/signal_notice.h"
#include "modem/sms_notice.h"

namespace korvelin {
namespace {

// The pictures of the two lamps beside START.
constexpr const char* kLampOn = "ON";
constexpr const char* kLampOff = "OFF";
constexpr const char* kLampError = "ER";

constexpr const char* kCannotOpenPort = "Не могу открыть и записать в порт !";
// Shown when the modem opened but never gave a signal level within the tries of the query.
constexpr const char* kModemSilent = "Модем не отвечает !";

bool longerThanTen(const std::string& value) { return value.size() > 10; }

// The status queries of every stick; the operator and the network type are asked in the
// stick's dialect. The operator and network-type queries show what the stick names, as it
// names it, and give up after five answers without a name, showing "-----"; the others wait
// patiently for a usable answer.
constexpr AtQuery kSignalQuery{"AT+CSQ", 250, {"+CSQ:"}, Take::Cut, CutVariant::F, "Q:", ",", isIntegerValue, kPatientTries};
constexpr AtQuery kDeviceInfoQuery{"ATI", 250, {}, Take::Cut, CutVariant::A, "M", "\r", longerThanTen, kPatientTries};
constexpr const char* kNoAnswer = "-----";

// The signal level of AT+CSQ as a picture; 99 is "not known". Levels outside the table
// (negative, 32 to 98, 100 and above) keep the picture shown.
struct SignalRow {
    int low;
    int high;
    Picture TForm1::*picture;
};
constexpr SignalRow kSignalPictures[] = {
    {99, 99, &TForm1::Image6}, {0, 4, &TForm1::Image6},   {5, 9, &TForm1::Image7},
    {10, 14, &TForm1::Image8}, {15, 19, &TForm1::Image9}, {20, 24, &TForm1::Image10},
    {25, 31, &TForm1::Image11},
};

void setLamps(TForm1& f, const char* picture) {
    f.Image1.setPicture(picture);
    f.Image2.setPicture(picture);
}

// The port could not be opened: red lamps, a balloon, and the port closed again.
void reportPortFailure(TForm1& f, const char* text) {
    setLamps(f, kLampError);
    f.ShowTrayBalloon("", ansi(text));
    f.ComPort.Close();
}

// A stick pulled out fails every exchange from then on, and each refresh would report it
// again in a box of its own. The first failure ends the session as STOP does, with the lamps
// red and START usable again, and goes on to the one report.
template <class Steps>
void endingSessionOnPortFailure(TForm1& f, Steps steps) {
    try {
        steps();
    } catch (const KorvelinError&) {
        f.Button3Click();
        setLamps(f, kLampError);
        f.CoolTrayIcon1.setIcon(f.Image4.picture()); // not busy any more
        throw;
    }
}

// Marks the mode's menu item (the other two keep their marks) and answers its part of the
// initialisation line; an unknown mode adds nothing and marks nothing.
std::string applyNetworkMode(TForm1& f, const std::string& stored) {
    const NetworkMode* modes = dialectOf(f).modes;
    for (std::size_t i = 0; modes && i < std::size(kNetworkModes); ++i) {
        const NetworkMode& mode = modes[i];
        if (stored != mode.stored) continue;
        (f.*mode.item).setChecked(true);
        return mode.modePart;
    }
    return "";
}

} // namespace

// START: opens the port, initialises the modem, reads the status and starts the session.
void TForm1::Button1Click() {
    showTrafficWindowForSession();
    try {
        ComPort.SetPort(Edit8.text()); // an open port under another name is reopened
    } catch (const KorvelinError&) {
    }
    if (!openQuietly(ComPort)) {
        reportPortFailure(*this, kCannotOpenPort);
        return;
    }
    Edit8.setEnabled(false);
    setLamps(*this, kLampOn);
    bool answered = false;
    const Dialect& spoken = dialectOf(*this);
    endingSessionOnPortFailure(*this, [this, &answered, &spoken] {
        ComPort.WriteText(withNewMessageNotice(*this, startLine(spoken, applyNetworkMode(*this, settingsStore().readNetworkMode()))));
        DelayWithMessages(platform.loop, 10000);
        answered = QuerySignal();
        if (!answered) return;
        // When the program is asked to end meanwhile, START is left where it is: it is closing.
        for (void (TForm1::*query)() : {&TForm1::QueryOperator, &TForm1::QueryNetworkType, &TForm1::QueryDeviceInfo}) {
            DelayWithMessages(platform.loop, 1000);
            if (platform.loop.quitRequested()) return;
            (this->*query)();
        }
        if (platform.loop.quitRequested()) return;
        settleDialect(*this, spoken);
    });
    if (platform.loop.quitRequested()) return;
    if (!answered) {
        setLamps(*this, kLampError);
        ShowTrayBalloon("", ansi(kModemSilent));
        letPortGoUnlessInUse(*this);
        Edit8.setEnabled(true);
        return;
    }

    Timer1.setEnabled(true);
    setEnabled({&N5, &N6, &N8, &N9, &N10, &Button2, &Edit2}, true);
    Timer7.setEnabled(true);
    Timer4.setEnabled(true);
    Button1.setVisible(false);
    Button3.setVisible(true);
    setEnabled({&Button4, &Edit1}, false);
    setTrafficWindowSignal(Image5.picture());
    setEnabled({&Button6, &Button7, &Edit6}, true);
    showBalanceOnTrafficWindow();
    if (CheckBox1.checked()) N19Click();
}

// STOP: ends the session, hanging the connection up first.
void TForm1::Button3Click() {
    Timer1.setEnabled(false);
    Timer4.setEnabled(false);
    if (dialUpConnected()) N20Click();
    ComPort.Close();
    setLamps(*this, kLampOff);
    Image5.setPicture(Image6.picture());
    Label2.setText("");
    Label3.setText("");
    setTrafficWindowSignal(Image6.picture());
    Button3.setVisible(false);
    Button1.setVisible(true);
    setEnabled({&N5, &N6, &N8, &N9, &N10, &Button2, &Edit2}, false);
    Edit8.setEnabled(true);
}

bool TForm1::QuerySignal() {
    const std::optional<std::string> level = runQuery(*this, kSignalQuery);
    if (!level) return false;
    std::int32_t v = 0;
    IsInteger(*level, &v);
    showSignalLevel(*this, v);
    return true;
}

void showSignalLevel(TForm1& f, int level) {
    for (const SignalRow& row : kSignalPictures) {
        if (level < row.low || level > row.high) continue;
        f.Image5.setPicture((f.*row.picture).picture());
        break;
    }
}

// A query ended by STOP or the exit shows nothing: "-----" says the stick named nothing.
void TForm1::QueryOperator() {
    const ExchangeGuard guard(*this);
    if (!runQuery(*this, dialectOf(*this).operatorQuery, &Label2) && guard.holds()) Label2.setText(kNoAnswer);
}

void TForm1::QueryNetworkType() {
    const ExchangeGuard guard(*this);
    if (!runQuery(*this, dialectOf(*this).networkTypeQuery, &Memo2) && guard.holds()) Memo2.setText(kNoAnswer);
    if (guard.holds()) Label3.setText(Memo2.text());
}

// A modem that never gives its information leaves the page empty rather than showing a
// fragment of some other answer.
void TForm1::QueryDeviceInfo() {
    if (!runQuery(*this, kDeviceInfoQuery, &mmo1)) mmo1.setText("");
}

void writeInSession(TForm1& form, const std::string& line) {
    if (!sessionShown(form)) {
        form.ComPort.WriteText(line);
        return;
    }
    endingSessionOnPortFailure(form, [&] { form.ComPort.WriteText(line); });
}

// Operator refresh, every minute of the session; the tray shows the busy icon meanwhile.
// A running SMS reading keeps its menu item and the signal poll to itself.
void TForm1::Timer1Timer() {
    const bool smsItems = !smsReading;
    if (smsItems) Timer4.setEnabled(false);
    setEnabled({&N5, &N6}, false);
    if (smsItems) N11.setEnabled(false);
    if (!openQuietly(ComPort)) {
        reportPortFailure(*this, kCannotOpenPort);
        return;
    }
    const ExchangeGuard guard(*this);
    endingSessionOnPortFailure(*this, [this] {
        ComPort.ClearBuffers(true, true);
        CoolTrayIcon1.setIcon(Image3.picture());
        ComPort.SetPort(Edit8.text());
        ComPort.WriteText(dialectOf(*this).operatorRefresh); // nothing for a stick without one
        DelayWithMessages(platform.loop, 500);
    });
    if (!guard.holds()) {
        // The session ended in the wait: its items stay as STOP left them.
        CoolTrayIcon1.setIcon(Image4.picture());
        return;
    }
    setEnabled({&N5, &N6}, true);
    if (smsItems && !smsReading) {
        N11.setEnabled(true);
        Timer4.setEnabled(true);
    }
    CoolTrayIcon1.setIcon(Image4.picture());
}

// Signal refresh, every 17 s of the session.
void TForm1::Timer4Timer() {
    endingSessionOnPortFailure(*this, [this] { QuerySignal(); });
    setTrafficWindowSignal(Image5.picture());
}

// The line failed by itself (the stick pulled out): the signal refresh is made now instead of
// at its next tick, up to 17 s later, so that its failed write ends the session with the one
// report at once. Inside a wait, the exchange that waits meets the failure itself.
void TForm1::ComPortLineFailure() {
    if (!sessionRunning(*this) || waitsInProgress() > 0) return;
    Timer4Timer();
}

// The SMS items, once, 3 s after START. A reading that runs keeps them until it ends, and
// gives them back itself.
void TForm1::Timer7Timer() {
    Timer7.setEnabled(false);
    if (!smsReading) setEnabled({&N11, &N12}, true);
}

} // namespace korvelin
