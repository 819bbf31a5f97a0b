/*
 * Makes and caches the windows' fonts and measures text with them. FontFor hands out shared
 * handles, so callers must not delete them.
 */
#include "ui/win32/fonts.h"

#include <map>
#include <tuple>

#include "platform/text_encoding.h"

namespace quillpack::ui::win32 {

HFONT FontFor(const std::string& faceUtf8, int points, UINT dpi, bool underline) {
    static std::map<std::tuple<std::string, int, UINT, bool>, HFONT> fonts;
    // The first request for a key inserts a null handle, filled in below through the reference. If
    // CreateFontW fails the null stays, and the next call tries again.
    HFONT& font = fonts[{faceUtf8, points, dpi, underline}];
    if (font == nullptr) {
        // A negative height asks for the character height: 8 points are 11 pixels at 96 dpi.
        const int height = -::MulDiv(points, static_cast<int>(dpi), 72);
        const std::wstring face = platform::WideFromUtf8(faceUtf8);
        font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
    }
    return font;
}

SIZE TextExtent(HFONT font, const std::wstring& text) {
    SIZE size{};
    HDC screen = ::GetDC(nullptr);
    // The old font goes back before the DC is released.
    HGDIOBJ before = ::SelectObject(screen, font);
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);
    return size;
}

}  // namespace quillpack::ui::win32
