// Steps whose behaviour is not built yet: each does nothing, so that the start-up, the menus
// and the timers can already call them by name. A step moves to its subsystem's file when it
// is built.
#include "app/form1.h"

namespace korvelin {

// --- settings and autostart ---
void TForm1::ApplyStoredSettings() {}
void TForm1::SaveSettings() {}
bool TForm1::AutostartValueExists(const std::string&) { return false; }
bool TForm1::startHiddenFlag() { return false; }
void TForm1::N2Click() {}
void TForm1::N3Click() {}
void TForm1::CheckBox1Click() {}
void TForm1::Label8Click() {}
void TForm1::CheckBox2Click() {}
void TForm1::Label11Click() {}
void TForm1::CheckBox3Click() {}
void TForm1::Label14Click() {}

// --- modem session and status ---
void TForm1::Button1Click() {}
void TForm1::Button3Click() {}
void TForm1::QuerySignal() {}
void TForm1::QueryOperator() {}
void TForm1::QueryNetworkType() {}
void TForm1::QueryDeviceInfo() {}
void TForm1::Timer1Timer() {}
void TForm1::Timer4Timer() {}
void TForm1::Timer7Timer() {}

// --- discovery, mode switch, SIM readiness ---
void TForm1::FindDevicePort(const std::string&, int, const std::string&) {}
bool TForm1::PortExists(const std::string&) { return false; }
void TForm1::CheckSimState() {}
void TForm1::CheckSimStateAndStart() {}
void TForm1::N1Click() {}
void TForm1::Timer2Timer() {}
void TForm1::Timer5Timer() {}
char TForm1::Edit8KeyPress(char key) { return key; }

// --- SIM PIN ---
void TForm1::Button4Click() {}
void TForm1::Button6Click() {}
void TForm1::Button7Click() {}

// --- network mode and re-registration ---
void TForm1::N10Click() {}
void TForm1::N8Click() {}
void TForm1::N9Click() {}
void TForm1::N18Click() {}

// --- USSD ---
void TForm1::Button2Click() {}
void TForm1::N5Click() {}
void TForm1::N6Click() {}
void TForm1::Timer3Timer() {}

// --- SMS ---
void TForm1::N11Click() {}
void TForm1::N12Click() {}
void TForm1::Timer6Timer() {}

// --- dial-up connection, traffic, schedule ---
void TForm1::Button5Click() {}
void TForm1::N19Click() {}
void TForm1::N20Click() {}
void TForm1::TimerStatusTimer() {}
void TForm1::TimerStartTimer() {}
void TForm1::TimerStopTimer() {}

// --- traffic window ---
void TForm1::N15Click() {}
void TForm1::sTrackBar1Change() {}
void TForm1::CreateForm2() {}
void TForm1::DestroyForm2() {}

} // namespace korvelin
