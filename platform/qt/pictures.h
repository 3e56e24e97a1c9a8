#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

namespace korvelin {

// The program's embedded pictures by the names the core uses: the lamps "OFF", "ON" and "ER",
// the signal levels "SIGNAL0" to "SIGNAL5", the tray icons "TRAY" and "TRAYBUSY". Names are
// matched without regard to case, as resource names are; an unknown or empty name is no
// picture.
QPixmap pictureNamed(const std::string& name);
QIcon iconNamed(const std::string& name);
// The main window's icon.
QIcon windowIcon();

} // namespace korvelin
