#pragma once

#include <windows.h>

#include <string>

namespace korvelin::win32 {

// The program's embedded pictures by the names the core uses ("OFF", "ON", "ER", "SIGNAL0" to
// "SIGNAL5", "TRAY", "TRAYBUSY", "KORVELIN", "KORVELIN16"), from the bitmap resources of the
// executable. Each is a 32-bit bitmap with its alpha premultiplied, as AlphaBlend takes it,
// made once and kept until the process ends. Names are matched without regard to case; an
// unknown or empty name is nullptr.
HBITMAP pictureBitmap(const std::string& name);
SIZE pictureSize(HBITMAP bitmap);
// The same picture as an icon (tray and balloon icons), made once and kept.
HICON pictureIcon(const std::string& name);
// Draws the picture at its own size with its transparency at (x, y).
void drawPicture(HDC dc, HBITMAP bitmap, int x, int y);

} // namespace korvelin::win32
