// SIM PIN: entering the PIN the SIM asks for, and switching the SIM's PIN lock off and on.
#include <string_view>

#include "app/form1.h"
#include "app/text.h"
#include "modem/at_exchange.h"

namespace korvelin {
namespace {

constexpr std::string_view kPinKeys = "0123456789";
constexpr const char* kWrongPin = "Неверный PIN код !!!";
constexpr const char* kPinMalformed = "PIN код — это от 4 до 8 цифр !";
constexpr const char* kLockOff = "PIN код выключен !";
constexpr const char* kLockOn = "PIN код включен !";

// AT+CLCK="SC",2: the lock state, 0 off or 1 on. A SIM that wants its PIN or PUK answers it
// with an error only, so the query gives up after its tries.
constexpr AtQuery kLockQuery{"AT+CLCK=\"SC\",2", 250, {"+CLCK:"}, Take::Rest, CutVariant::E, "K:", "\r", isIntegerValue,
                             kPatientTries};

// A PIN field's text goes to the SIM only when it is what the field's key filter admits, 4
// to 8 digits, however it got there: a pasted line break or quote would change the command,
// and an empty or short PIN would cost one of the SIM's three attempts for nothing.
bool pinReady(TForm1& f, const Edit& field) {
    const std::string& pin = field.text();
    if (pin.size() >= 4 && pin.size() <= 8 && consistsOf(pin, kPinKeys)) return true;
    f.ShowTrayBalloon("", ansi(kPinMalformed));
    return false;
}

struct LockSwitch {
    Button TForm1::*pressed; // the button that asks for the change
    Button TForm1::*offered; // the button that offers the change back
    const char* mode;        // ",0," or ",1," in the lock command
    std::int32_t wanted;     // the lock state read back when the change took
    const char* done;        // the balloon when it took
};
constexpr LockSwitch kLockOffSwitch{&TForm1::Button6, &TForm1::Button7, ",0,", 0, kLockOff};
constexpr LockSwitch kLockOnSwitch{&TForm1::Button7, &TForm1::Button6, ",1,", 1, kLockOn};

void switchLock(TForm1& f, const LockSwitch& change) {
    if (!pinReady(f, f.Edit6)) return;
    f.ComPort.Open(); // a port that cannot be opened is reported as the open's error
    Button& pressed = f.*change.pressed;
    Button& offered = f.*change.offered;
    setEnabled({&pressed, &f.Edit6}, false);
    const ExchangeGuard guard(f);
    // Ended by STOP or a re-registration meanwhile: the change is asked again when wanted.
    const auto ended = [&] {
        if (guard.holds()) return false;
        if (!guard.exiting()) setEnabled({&pressed, &f.Edit6}, true);
        return true;
    };
    writeInSession(f, "AT+CLCK=\"SC\"" + std::string(change.mode) + "\"" + f.Edit6.text() + "\"\r\n");
    DelayWithMessages(f.platform.loop, 3000);
    if (ended()) return;

    const std::optional<std::string> state = runQuery(f, kLockQuery);
    if (ended()) return;
    if (!state) {
        f.ShowTrayBalloon("", ansi(kSimSilent));
        setEnabled({&pressed, &f.Edit6}, true);
        return;
    }
    std::int32_t lock = -1;
    IsInteger(*state, &lock);
    if (lock != change.wanted) {
        f.ShowTrayBalloon("", ansi(kWrongPin));
        setEnabled({&pressed, &f.Edit6}, true);
        return;
    }
    f.ShowTrayBalloon("", ansi(change.done));
    pressed.setVisible(false);
    offered.setVisible(true);
    offered.setEnabled(true);
    f.Edit6.setEnabled(true);
}

} // namespace

// "Принять PIN": gives the SIM its PIN and reports what the SIM says afterwards.
void TForm1::Button4Click() {
    if (!pinReady(*this, Edit1)) return;
    ComPort.Open();
    setEnabled({&Button1, &Button4, &Edit1, &Button6, &Button7, &Edit6}, false);
    const ExchangeGuard guard(*this);
    // Ended meanwhile by anything but the exit: the PIN can be given again.
    const auto ended = [&] {
        if (guard.holds()) return false;
        if (!guard.exiting()) setEnabled({&Button4, &Edit1}, true);
        return true;
    };
    ComPort.WriteText("AT+CPIN=" + Edit1.text() + "\r\n");
    DelayWithMessages(platform.loop, 3000);
    if (ended()) return;

    const std::optional<std::string> state = runQuery(*this, kSimStateQuery, &Memo2);
    if (ended()) return;
    if (!state) {
        ShowTrayBalloon("", ansi(kSimSilent));
        setEnabled({&Button4, &Edit1}, true);
        return;
    }
    if (!isSimReady(*state)) {
        // A wrong PIN, or a SIM that now wants its PUK, which has no entry of its own here.
        Button1.setEnabled(false);
        ShowTrayBalloon("", ansi(kWrongPin));
        setEnabled({&Button4, &Edit1}, true);
        return;
    }
    Button1.setEnabled(true);
    Button4.setEnabled(false);
    Button6.setVisible(true);
    Button7.setVisible(false);
    Edit1.setEnabled(false);
    setEnabled({&Button6, &Button7, &Edit6}, true);
    if (!AutostartValueExists("Korvelin")) return;
    // Started with the system, the program goes on as if the SIM had been ready at once.
    Form1.setClientHeight(kCompactHeight);
    N17.setChecked(false);
    Button1.click();
}

// "PIN  (Выкл.)": switches the PIN lock off.
void TForm1::Button6Click() { switchLock(*this, kLockOffSwitch); }

// "PIN  (Вкл.)": switches the PIN lock on.
void TForm1::Button7Click() { switchLock(*this, kLockOnSwitch); }

// Enter accepts the PIN as the button does and adds nothing to the field.
char TForm1::Edit1KeyPress(char key) {
    if (key == '\r' && Button4.enabled()) Button4.click();
    return filterKey(key, kPinKeys);
}

char TForm1::Edit6KeyPress(char key) { return filterKey(key, kPinKeys); }

} // namespace korvelin
