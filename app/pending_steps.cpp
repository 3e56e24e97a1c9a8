// Steps whose behaviour is not built yet: each does nothing, so that the start-up, the menus
// and the timers can already call them by name. A step moves to its subsystem's file when it
// is built.
#include "app/form1.h"

namespace korvelin {

// --- SIM PIN ---
void TForm1::Button4Click() {}
void TForm1::Button6Click() {}
void TForm1::Button7Click() {}

// --- USSD ---
void TForm1::Button2Click() {}
void TForm1::N5Click() {}
void TForm1::N6Click() {}
void TForm1::Timer3Timer() {}

// --- SMS ---
void TForm1::N11Click() {}
void TForm1::N12Click() {}
void TForm1::Timer6Timer() {}

} // namespace korvelin
