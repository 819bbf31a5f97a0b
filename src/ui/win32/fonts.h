#pragma once

#include <windows.h>

#include <string>

namespace quillpack::ui::win32 {

// A face at a size in points for the given dots per inch, underlined for links. Made once
// per face, size and dots per inch, and kept for the program's life.
HFONT FontFor(const std::string& faceUtf8, double points, UINT dpi, bool underline);

// The system's window metrics with their fonts at `dpi`; false where the system gives none.
bool NonClientMetricsAt(UINT dpi, NONCLIENTMETRICSW& metrics);
// The size in points of the user's text: the system's message font; 0 where it is not known.
double UserTextPoints(UINT dpi);
// The height of a line of text in `font` on the screen, descenders included, in pixels.
int LineHeight(HFONT font);

// The width and height in pixels of `text` set in `font`, on the screen.
SIZE TextExtent(HFONT font, const std::wstring& text);

}  // namespace quillpack::ui::win32
