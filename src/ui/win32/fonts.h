#pragma once

#include <windows.h>

#include <string>

namespace quillpack::ui::win32 {

// A face at a size in points for the given dots per inch, underlined for links. Made once
// per face, size and dots per inch, and kept for the program's life.
HFONT FontFor(const std::string& faceUtf8, int points, UINT dpi, bool underline);

// The width and height in pixels of `text` set in `font`, on the screen.
SIZE TextExtent(HFONT font, const std::wstring& text);

}  // namespace quillpack::ui::win32
