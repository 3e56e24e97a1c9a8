#include "platform/win32/fonts.h"

#include <map>
#include <string>
#include <tuple>

namespace korvelin::win32 {

HFONT designFont(const wchar_t* family, int pixelHeight, bool bold) {
    static std::map<std::tuple<std::wstring, int, bool>, HFONT> made;
    const auto key = std::make_tuple(std::wstring(family), pixelHeight, bold);
    const auto it = made.find(key);
    if (it != made.end()) return it->second;
    // A negative height asks for the character height without the internal leading, as the
    // designer's font sizes mean.
    HFONT font = CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, family);
    return made[key] = font;
}

} // namespace korvelin::win32
