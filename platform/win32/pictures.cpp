/*
 * Loads the executable's 32-bit bitmap resources by name and hands them out as cached bitmaps for
 * drawing and as cached icons. pictureBitmap keeps the alpha premultiplied for AlphaBlend, which
 * drawPicture uses. pictureIcon loads the same resource with straight alpha and wraps it in an
 * icon. Both caches are function statics keyed by the uppercased name, and they also keep a
 * nullptr for a name that failed, so each resource is searched for only once.
 */
#include "platform/win32/pictures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// Each byte goes to toupper as unsigned char, because a negative char is undefined for it. For
// example, "signal0" becomes "SIGNAL0", the key of both caches.
std::string resourceName(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

// A 32-bit bitmap resource (the header, colour masks where the header has none inside, then
// the rows of blue, green, red and alpha bytes) as a bitmap; AlphaBlend takes the alpha
// premultiplied, an icon takes it straight.
HBITMAP loadBitmap(const std::string& name, bool premultiplied) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const std::wstring wideName = wideFromAnsi(name);
    HRSRC found = FindResourceW(module, wideName.c_str(), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!found) return nullptr;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    const DWORD resourceSize = SizeofResource(module, found);
    // Only 32-bit bitmaps with a positive width are taken; a resource of another depth, or one
    // shorter than its header, gives nullptr.
    if (!header || resourceSize < sizeof(BITMAPINFOHEADER) || header->biBitCount != 32 || header->biWidth <= 0)
        return nullptr;
    std::size_t pixelOffset = header->biSize;
    // With BI_BITFIELDS and the plain 40-byte header, the three 4-byte colour masks follow the
    // header, so the pixels start 12 bytes later.
    if (header->biCompression == BI_BITFIELDS && header->biSize == sizeof(BITMAPINFOHEADER)) pixelOffset += 12;
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // At 4 bytes a pixel each row is already a multiple of 4, so rows carry no padding. A 16 x 16
    // picture with the plain header needs 40 + 64 * 16 = 1064 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (pixelOffset + rowBytes * height > resourceSize) return nullptr;
    const auto* source = reinterpret_cast<const unsigned char*>(header) + pixelOffset;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = header->biHeight; // the same row order as the resource
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* target = static_cast<unsigned char*>(bits);
    // Each colour byte is scaled by alpha over 255: blue 200, green 100 and red 50 at alpha 128
    // become 100, 50 and 25. Without premultiplying, alpha is taken as 255, so the colours pass
    // unchanged. The alpha byte is copied in both cases.
    for (std::size_t i = 0; i < rowBytes * height; i += 4) {
        const unsigned alpha = premultiplied ? source[i + 3] : 255;
        for (int c = 0; c < 3; ++c) target[i + c] = static_cast<unsigned char>(source[i + c] * alpha / 255);
        target[i + 3] = source[i + 3];
    }
    return bitmap;
}

} // namespace

HBITMAP pictureBitmap(const std::string& name) {
    if (name.empty()) return nullptr;
    static std::map<std::string, HBITMAP> loaded;
    const std::string key = resourceName(name);
    const auto it = loaded.find(key);
    if (it != loaded.end()) return it->second;
    return loaded[key] = loadBitmap(key, true);
}

SIZE pictureSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

HICON pictureIcon(const std::string& name) {
    static std::map<std::string, HICON> made;
    const std::string key = resourceName(name);
    const auto it = made.find(key);
    if (it != made.end()) return it->second;
    HICON icon = nullptr;
    if (HBITMAP colour = loadBitmap(key, false)) {
        const SIZE size = pictureSize(colour);
        // With a 32-bit colour bitmap the alpha decides; the mask is only there because an icon must have one.
        HBITMAP mask = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
        // CreateIconIndirect makes its own copies of the bitmaps, so both are deleted once the
        // icon exists. A failed load leaves nullptr in the cache.
        ICONINFO info{TRUE, 0, 0, mask, colour};
        icon = CreateIconIndirect(&info);
        DeleteObject(mask);
        DeleteObject(colour);
    }
    return made[key] = icon;
}

void drawPicture(HDC dc, HBITMAP bitmap, int x, int y) {
    if (!bitmap) return;
    const SIZE size = pictureSize(bitmap);
    HDC source = CreateCompatibleDC(dc);
    // The previous object is put back before the memory DC is deleted, so the cached bitmap is no
    // longer selected into it and lives on after this call.
    const HGDIOBJ previous = SelectObject(source, bitmap);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, size.cx, size.cy, source, 0, 0, size.cx, size.cy, blend);
    SelectObject(source, previous);
    DeleteDC(source);
}

} // namespace korvelin::win32
