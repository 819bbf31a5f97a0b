#pragma once

#include <windows.h>

#include <string>

namespace quillpack::ui::win32 {

// The faces the windows are drawn for, at 8 points for the given dots per inch: Tahoma for
// the windows, MS Sans Serif underlined for the link. Made once per size and kept.
HFONT WindowFont(UINT dpi);
HFONT LinkFont(UINT dpi);

// The width and height in pixels of `text` set in `font`, on the screen.
SIZE TextExtent(HFONT font, const std::wstring& text);

}  // namespace quillpack::ui::win32
