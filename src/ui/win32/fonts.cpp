#include "ui/win32/fonts.h"

#include <map>
#include <utility>

#include "localisation/interface_texts.h"
#include "platform/wide_text.h"

namespace quillpack::ui::win32 {

namespace {

HFONT MakeFont(const char* face, UINT dpi, bool underline) {
    // A negative height asks for the character height: 8 points are 11 pixels at 96 dpi.
    const int height = -::MulDiv(8, static_cast<int>(dpi), 72);
    const std::wstring name = platform::WideFromUtf8(face);
    return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, name.c_str());
}

HFONT Cached(const char* face, UINT dpi, bool underline) {
    static std::map<std::pair<const char*, UINT>, HFONT> fonts;
    HFONT& font = fonts[{face, dpi}];
    if (font == nullptr)
        font = MakeFont(face, dpi, underline);
    return font;
}

}  // namespace

HFONT WindowFont(UINT dpi) {
    return Cached(localisation::texts::kWindowFont, dpi, false);
}

HFONT LinkFont(UINT dpi) {
    return Cached(localisation::texts::kLinkFont, dpi, true);
}

SIZE TextExtent(HFONT font, const std::wstring& text) {
    SIZE size{};
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ before = ::SelectObject(screen, font);
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);
    return size;
}

}  // namespace quillpack::ui::win32
