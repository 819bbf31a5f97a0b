#pragma once

#include <windows.h>

#include <string>

namespace quillpack::ui::win32 {

// The client width, in the window's own pixels, at which the title bar of a window with a
// close box alone (a dialog, a message box) shows `caption` whole in the caption font at
// `dpi`: the text, the close box and a margin of two average characters.
int CaptionClientWidth(const std::wstring& caption, UINT dpi);

// Makes a message box of the system's wide enough for its caption while it is shown: the
// box grows about its centre and its buttons move to the middle of the new width. Nests;
// for the calling thread only.
class CaptionFittingBoxes {
  public:
    CaptionFittingBoxes();
    ~CaptionFittingBoxes();
    CaptionFittingBoxes(const CaptionFittingBoxes&) = delete;
    CaptionFittingBoxes& operator=(const CaptionFittingBoxes&) = delete;

  private:
    HHOOK hook_;
};

// A copy of `picture` as large as it should stand at `dpi` (its own size is that of 96 dpi),
// smoothed; the caller owns it. Null where the system cannot make it.
HBITMAP ScaledPicture(HBITMAP picture, UINT dpi);

}  // namespace quillpack::ui::win32
