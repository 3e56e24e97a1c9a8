// The radio network mode chosen from the tray menu, and the re-registration that takes the
// stick off the air and back on.
#include "modem/network_mode.h"

#include "app/text.h"
#include "modem/at_exchange.h"
#include "modem/dialect.h"

namespace korvelin {
namespace {

// The stick needs a few seconds to find the network again in its new mode before the
// network type it reports means anything.
constexpr int kModeSettleMs = 5000;

constexpr const char* kNoModeSwitch = "Этот модем не переключает тип сети !";

// Marks the chosen item alone, stores the mode, sends it and shows the network type the
// stick reports once it has settled. Only the signal refresh pauses meanwhile.
void chooseNetworkMode(TForm1& f, std::size_t index) {
    const NetworkMode* modes = dialectOf(f).modes;
    if (!modes) {
        f.ShowTrayBalloon("", ansi(kNoModeSwitch));
        return;
    }
    const NetworkMode& chosen = modes[index];
    for (const NetworkMode& mode : kNetworkModes) (f.*mode.item).setChecked(mode.item == chosen.item);
    f.settingsStore().writeNetworkMode(chosen.stored);
    f.Timer4.setEnabled(false);
    const ExchangeGuard guard(f);
    writeInSession(f, chosen.command);
    DelayWithMessages(f.platform.loop, kModeSettleMs);
    if (!guard.holds()) return;
    f.QueryNetworkType();
    if (!guard.holds()) return;
    f.Timer4.setEnabled(true);
}

} // namespace

void TForm1::N10Click() { chooseNetworkMode(*this, 0); }
void TForm1::N8Click() { chooseNetworkMode(*this, 1); }
void TForm1::N9Click() { chooseNetworkMode(*this, 2); }

// Re-registration: STOP, the radio off and on again, then START. Runs whether a session is
// up or not; without one, STOP only hangs up a connection dialled by hand.
void TForm1::N18Click() {
    N18.setEnabled(false);
    try {
        Button3.click();
        Button1.setEnabled(false);
        // An exit inside STOP's hang-up wait has closed the port for good.
        if (platform.loop.quitRequested()) return;
        if (openQuietly(ComPort)) {
            const ExchangeGuard guard(*this);
            for (const RadioStep& step : dialectOf(*this).radioCycle) {
                ComPort.WriteText(step.command);
                if (step.waitMs > 0) DelayWithMessages(platform.loop, step.waitMs);
                if (guard.exiting()) return;
                if (guard.holds()) continue;
                // Something else closed or took the port meanwhile: the cycle is not its to
                // finish, and START and this item stay usable.
                Button1.setEnabled(true);
                N18.setEnabled(true);
                return;
            }
        }
        Button1.setEnabled(true);
        Button1.click();
    } catch (...) {
        // A stick that vanished in the wait fails the next write; START and this item stay
        // usable for when it is back.
        Button1.setEnabled(true);
        N18.setEnabled(true);
        throw;
    }
    N18.setEnabled(true);
}

} // namespace korvelin
