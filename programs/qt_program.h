#pragma once

#include <functional>

class QApplication;

namespace korvelin {

struct Platform;
class TForm1;

// The application as both executables set it up: title "Korvelin", one style everywhere, and
// no quitting when the last window closes (the main window is only ever hidden).
void prepareApplication(QApplication& app);

// The program with the Qt views over `platform`: the main window's model, its window and tray
// views, the program entry. `atLoopStart` runs once the message loop has started. Returns the
// process exit code.
int runWithQtViews(QApplication& app, Platform& platform, const std::function<void(TForm1&)>& atLoopStart = {});

} // namespace korvelin
