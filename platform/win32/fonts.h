#pragma once

#include <windows.h>

namespace korvelin::win32 {

// The windows' fonts at their design pixel heights (Tahoma 8 pt at 96 pixels per inch is 11
// pixels), made once per family, height and weight and kept until the process ends. Windows
// puts its nearest font in place of a family the machine lacks.
HFONT designFont(const wchar_t* family, int pixelHeight, bool bold = false);

} // namespace korvelin::win32
