#include "app/form1.h"

namespace korvelin {

// A balloon from the tray icon with its own icon and a 10-second timeout; a new balloon
// replaces the one showing. The system cuts longer texts, so they are cut here the same way.
void TForm1::ShowTrayBalloon(const std::string& title, const std::string& text) {
    CoolTrayIcon1.showBalloon(title.substr(0, 63), text.substr(0, 255), 10000);
}

} // namespace korvelin
