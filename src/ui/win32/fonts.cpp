#include "ui/win32/fonts.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/text_encoding.h"
#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

HFONT FontFor(const std::string& faceUtf8, double points, UINT dpi, bool underline) {
    static std::map<std::tuple<std::string, double, UINT, bool>, HFONT> fonts;
    HFONT& font = fonts[{faceUtf8, points, dpi, underline}];
    if (font == nullptr) {
        // A negative height asks for the character height: 8 points are 11 pixels at 96 dpi.
        const int height = -static_cast<int>(std::lround(points * dpi / 72));
        const std::wstring face = platform::WideFromUtf8(faceUtf8);
        font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
    }
    return font;
}

bool NonClientMetricsAt(UINT dpi, NONCLIENTMETRICSW& metrics) {
    using MetricsForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto metricsForDpi = UserCall<MetricsForDpi>("SystemParametersInfoForDpi");
    metrics = {};
    metrics.cbSize = sizeof metrics;
    if (metricsForDpi != nullptr &&
        metricsForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return true;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return false;
    // The system's metrics are those of its own dots per inch.
    const int system = static_cast<int>(DpiOf(nullptr));
    for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                           &metrics.lfStatusFont, &metrics.lfMessageFont})
        font->lfHeight = ::MulDiv(font->lfHeight, static_cast<int>(dpi), system);
    return true;
}

double UserTextPoints(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    if (dpi == 0 || !NonClientMetricsAt(dpi, metrics))
        return 0;
    // A negative height is the character height, a positive one the cell's: near enough.
    return std::abs(metrics.lfMessageFont.lfHeight) * 72.0 / dpi;
}

int LineHeight(HFONT font) {
    TEXTMETRICW metrics{};
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ before = ::SelectObject(screen, font);
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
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
