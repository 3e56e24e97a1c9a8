#pragma once

#include <QFont>

namespace korvelin {

// The windows' fonts at their design pixel heights. A family the machine lacks is replaced by
// the nearest one it has: Tahoma by a condensed sans, Verdana by DejaVu Sans (its wide
// relative), Arial by a metric twin; the system's sans-serif as the last resort.
QFont designFont(const char* family, int pixelHeight, bool bold = false);

} // namespace korvelin
