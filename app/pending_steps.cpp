// Steps whose behaviour is not built yet: each does nothing, so that the start-up, the menus
// and the timers can already call them by name. A step moves to its subsystem's file when it
// is built.
#include "app/form1.h"

namespace korvelin {

// --- network mode and re-registration ---
void TForm1::N10Click() {}
void TForm1::N8Click() {}
void TForm1::N9Click() {}
void TForm1::N18Click() {}

// --- dial-up connection, traffic, schedule ---
void TForm1::Button5Click() {}
void TForm1::N19Click() {}
void TForm1::N20Click() {}
void TForm1::TimerStatusTimer() {}
void TForm1::TimerStartTimer() {}
void TForm1::TimerStopTimer() {}
bool TForm1::dialUpConnected() { return false; }

// --- traffic window ---
void TForm1::sTrackBar1Change() {}
void TForm1::showTrafficWindowForSession() {}
void TForm1::setTrafficWindowSignal(const std::string&) {}
void TForm1::showBalanceOnTrafficWindow() {}
void TForm1::CreateForm2() {}
void TForm1::DestroyForm2() {}

} // namespace korvelin
