#include "ui/win32/form_window.h"

#include <algorithm>
#include <map>

#include "ui/win32/controls.h"
#include "ui/win32/fonts.h"
#include "ui/win32/frame_fit.h"
#include "ui/win32/link_label.h"

// The window's places and faces: each control's place from its row of the layout table, grown
// with the user's font and scaled to the window's dots per inch, the faces that follow the
// language, and a dialog's width for its title.
namespace quillpack::ui::win32 {

namespace {

using forms::ControlKind;

constexpr int kListRowHeight = 13;
// A closed drop-down list is as high as its font makes it; the height it is given is the
// room of its open list.
constexpr int kDropDownRoom = 200;

}  // namespace

HFONT FormWindow::FontOf(forms::ControlId id) const {
    const forms::ControlLayout* row = Row(id);
    const auto own = faces_.find(id);
    const std::string& face = own != faces_.end() ? own->second : windowFace_;
    const bool link = row != nullptr && row->kind == ControlKind::LinkLabel;
    return FontFor(face, facePoints_ > 0 ? facePoints_ : layout_.fontPoints, Dpi(), link);
}

bool FormWindow::UpdateGrowth() {
    facePoints_ = forms::FacePointsFor(layout_, UserTextPoints(Dpi()));
    // The line in 96-dpi pixels, rounded down: a face drawn as the tables were stays at 1 at
    // any dots per inch.
    const int dpi = static_cast<int>(Dpi());
    const double growth = forms::GrowthFor(LineHeight(FontOf(forms::kWindow)) * 96 / dpi);
    const bool changed = growth != growth_;
    growth_ = growth;
    return changed;
}

int FormWindow::Grow(int pixels) const {
    return Scale(forms::Grown(pixels, growth_));
}

void FormWindow::FitGrownClientArea(int width) {
    FitClientArea(forms::Grown(width, growth_), forms::Grown(layout_.client.height, growth_));
}

void FormWindow::ApplyFonts() {
    for (const forms::ControlLayout& row : layout_.controls) {
        HWND control = Control(row.id);
        if (control == nullptr)
            continue;
        HFONT font = FontOf(row.id);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        if (row.kind == ControlKind::LinkLabel)
            SetLinkFont(control, font);
        if (row.kind == ControlKind::ListBox)
            ::SendMessageW(control, LB_SETITEMHEIGHT, 0, Grow(kListRowHeight));
        if (row.kind == ControlKind::FolderList)
            ::SendMessageW(control, LB_SETITEMHEIGHT, 0, Grow(kFolderRowHeight));
    }
}

void FormWindow::FitCaption() {
    if (layout_.frame != forms::Frame::Dialog)
        return;
    // The table's width, or more where the title needs it; the controls stay in the middle.
    const int dpi = static_cast<int>(Dpi());
    const int need = forms::Ungrown(
        (CaptionClientWidth(WindowText(Handle()), Dpi()) * 96 + dpi - 1) / dpi, growth_);
    const int width = std::max(layout_.client.width, need);
    if (width == clientWidth_)
        return;
    RECT before{};
    ::GetWindowRect(Handle(), &before);
    clientWidth_ = width;
    shift_ = (width - layout_.client.width) / 2;
    FitGrownClientArea(clientWidth_);
    RECT after{};
    ::GetWindowRect(Handle(), &after);
    // It grows, or shrinks back, about its centre.
    const int moved = ((after.right - after.left) - (before.right - before.left)) / 2;
    ::SetWindowPos(Handle(), nullptr, before.left - moved, before.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceAll();
}

void FormWindow::PlaceAll() {
    const std::map<forms::ControlId, forms::Rect> places = places_;
    for (const auto& [id, place] : places)
        SetPlace(id, place);
}

forms::Size FormWindow::TextExtent(forms::ControlId id) const {
    HWND control = Control(id);
    if (control == nullptr)
        return {};
    const SIZE pixels = win32::TextExtent(FontOf(id), WindowText(control));
    // In the table's 96-dpi pixels, rounded up so the text always fits.
    const int dpi = static_cast<int>(Dpi());
    return {forms::Ungrown((static_cast<int>(pixels.cx) * 96 + dpi - 1) / dpi, growth_),
            forms::Ungrown((static_cast<int>(pixels.cy) * 96 + dpi - 1) / dpi, growth_)};
}

void FormWindow::SetPlace(forms::ControlId id, const forms::Rect& place) {
    HWND control = Control(id);
    if (control == nullptr)
        return;
    places_[id] = place;
    RECT before{};
    ::GetWindowRect(control, &before);
    ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&before), 2);
    const int room = IsDropDown(Row(id)) ? kDropDownRoom : 0;
    const forms::Rect grown =
        forms::Grown({place.left + shift_, place.top, place.width, place.height}, growth_);
    ::SetWindowPos(control, nullptr, Scale(grown.left), Scale(grown.top), Scale(grown.width),
                   Scale(grown.height + room), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    // A label that grew over a neighbour, or a neighbour pushed aside: both places drawn anew.
    ::RedrawWindow(Handle(), &before, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::InvalidateRect(control, nullptr, TRUE);
}

}  // namespace quillpack::ui::win32
