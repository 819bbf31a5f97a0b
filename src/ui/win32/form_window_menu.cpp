#include "ui/win32/form_window.h"

#include <algorithm>

#include "platform/text_encoding.h"

// The menu bar's side of a window: its menus, and the entries' captions, states and checks.
namespace quillpack::ui::win32 {

void FormWindow::CreateMenuBar(forms::ControlId rightEdge) {
    MenuBar bar = BuildMenuBar(layout_, rightEdge, kIdBase);
    menu_ = bar.menu;
    accelerators_ = bar.keys;
    menuPositions_ = std::move(bar.positions);
    menus_ = std::move(bar.menus);
}

// Items that open a menu are found by their position in the menu holding them. Plain entries are
// found by command number from the bar, a search that also goes through its submenus.
FormWindow::EntryPlace FormWindow::PlaceOfEntry(forms::ControlId id) const {
    if (const auto place = menuPositions_.find(id); place != menuPositions_.end())
        return {place->second.in, static_cast<UINT>(place->second.position), TRUE};
    return {menu_, static_cast<UINT>(Win32Id(id)), FALSE};
}

void FormWindow::SetEntryText(const forms::ControlLayout& row, const std::string& text) {
    std::wstring caption = platform::WideFromUtf8(text);
    if (row.shortcut != nullptr)
        caption += L"\t" + platform::WideFromUtf8(row.shortcut);
    if (const auto hidden = hiddenEntries_.find(row.id); hidden != hiddenEntries_.end()) {
        hidden->second = caption;
        return;
    }
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = caption.data();
    const EntryPlace at = PlaceOfEntry(row.id);
    ::SetMenuItemInfoW(at.menu, at.item, at.byPosition, &item);
    ::DrawMenuBar(Handle());
}

std::string FormWindow::EntryText(forms::ControlId id) const {
    if (const auto hidden = hiddenEntries_.find(id); hidden != hiddenEntries_.end())
        return platform::Utf8FromWide(hidden->second.substr(0, hidden->second.find(L'\t')));
    wchar_t caption[256] = {};
    const EntryPlace at = PlaceOfEntry(id);
    ::GetMenuStringW(at.menu, at.item, caption, 256, at.byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    const std::wstring text = caption;
    return platform::Utf8FromWide(text.substr(0, text.find(L'\t')));
}

void FormWindow::SetEntryEnabled(forms::ControlId id, bool enabled) {
    const EntryPlace at = PlaceOfEntry(id);
    ::EnableMenuItem(
        at.menu, at.item,
        (at.byPosition ? MF_BYPOSITION : MF_BYCOMMAND) | (enabled ? MF_ENABLED : MF_GRAYED));
    ::DrawMenuBar(Handle());
}

void FormWindow::SetEntryVisible(const forms::ControlLayout& entry, bool visible) {
    const auto menu = menus_.find(entry.parent);
    const bool hidden = hiddenEntries_.contains(entry.id);
    if (menu == menus_.end() || hidden == !visible)
        return;
    const auto command = static_cast<UINT>(Win32Id(entry.id));
    if (!visible) {
        std::wstring caption = platform::WideFromUtf8(EntryText(entry.id));
        hiddenEntries_[entry.id] = std::move(caption);
        ::RemoveMenu(menu->second, command, MF_BYCOMMAND);
        return;
    }
    UINT position = 0;
    for (const forms::ControlLayout& other : layout_.controls) {
        if (other.id == entry.id)
            break;
        if (other.parent == entry.parent && !hiddenEntries_.contains(other.id))
            ++position;
    }
    std::wstring caption = hiddenEntries_[entry.id];
    hiddenEntries_.erase(entry.id);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    item.fType = MFT_STRING;
    item.wID = command;
    item.dwTypeData = caption.data();
    ::InsertMenuItemW(menu->second, position, TRUE, &item);
}

void FormWindow::SetEntryChecked(const forms::ControlLayout& entry, bool checked) {
    const auto command = static_cast<UINT>(Win32Id(entry.id));
    const auto menu = menus_.find(entry.parent);
    // Clearing a mark, or marking an entry outside a radio group, touches this one item only.
    if (!checked || !(entry.flags & forms::kRadioEntry) || menu == menus_.end()) {
        ::CheckMenuItem(menu_, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
        return;
    }
    // The bullet moves to this entry from the others of its group, which stand together.
    forms::ControlId first = entry.id;
    // Finds the group's lowest and highest ids. With radio entries 5, 6 and 7, checking 6 passes
    // the range 1005 to 1007 and command 1006, which clears the other two.
    forms::ControlId last = entry.id;
    for (const forms::ControlLayout& other : layout_.controls) {
        if (other.parent == entry.parent && (other.flags & forms::kRadioEntry)) {
            first = std::min(first, other.id);
            last = std::max(last, other.id);
        }
    }
    ::CheckMenuRadioItem(menu->second, static_cast<UINT>(Win32Id(first)),
                         static_cast<UINT>(Win32Id(last)), command, MF_BYCOMMAND);
}

}  // namespace quillpack::ui::win32
