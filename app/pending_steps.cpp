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
void TForm1::TimerStartTimer() {}
void TForm1::TimerStopTimer() {}

} // namespace korvelin
