#pragma once

#include <functional>
#include <string_view>

#include "app/form1.h"

namespace korvelin {

// The application title: message boxes and the default error report carry it.
inline constexpr const char* kApplicationTitle = "Korvelin";

// The program entry, shared by the executables and the scenario tests. The caller has made the
// main window's model (and its views, which show nothing yet); this creates the main window
// (the tray icon's start-up decision, FormCreate), creates the traffic window, shows the main
// window unless it starts hidden, runs `runMessageLoop` until the application is asked to end,
// and destroys the windows in order: the traffic window first, then the main window.
// A second instance ends right after FormCreate: nothing is shown, nothing is written.
// Returns the process exit code.
int RunKorvelin(TForm1& form, const std::function<void()>& runMessageLoop);

// Passes a step of the start-up or the shutdown to the form's test hook.
void traceStep(TForm1& form, std::string_view step);

} // namespace korvelin
