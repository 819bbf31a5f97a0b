#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace quillpack::ui::win32 {

// The link label: a static control, subclassed, that draws its text blue and underlined, red
// while the mouse is over it, shows the hand cursor and opens its text as a web address on a
// click, Enter or Space. It takes the focus by Tab and shows it with a dotted frame.
//
// `clicked` runs for each click, Enter or Space; what it opens is the window's to say. The
// label draws in `font`.
void MakeLinkLabel(HWND label, std::function<void()> clicked);
void SetLinkFont(HWND label, HFONT font);
// The shell's "open" of `address`, owned by `owner`, in a normal window; the result is
// ignored, so a missing browser reports nothing.
void OpenInBrowser(HWND owner, const std::wstring& address);
// Whether the mouse is over the label, as it draws itself.
bool IsLinkHovered(HWND label);

}  // namespace quillpack::ui::win32
