#pragma once

#include <functional>

class QApplication;

namespace korvelin {

// The start-up benchmark's hook: with KORVELIN_EXIT_AFTER_FIRST_PAINT=1 in the environment, once
// the first window has been painted (and flushed to the screen), writes the line "painted" on
// standard output and runs `exitProgram`. Without the variable it does nothing.
void exitAfterFirstPaintWhenAsked(QApplication& app, std::function<void()> exitProgram);

} // namespace korvelin
