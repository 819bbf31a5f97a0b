#include "forms/window_texts.h"

#include <algorithm>

namespace quillpack::forms {

void WindowTexts::Translate(FormView& view, localisation::Translator& translator) {
    if (layout_.caption != nullptr)
        view.SetText(kWindow, translator.Translate(layout_.caption));
    if (layout_.font != nullptr)
        view.SetFontFace(kWindow, translator.Translate(layout_.font));
    for (const ControlLayout& control : layout_.controls) {
        if (control.caption != nullptr)
            view.SetText(control.id, translator.Translate(control.caption));
        if (control.hint != nullptr)
            view.SetHint(control.id, translator.Translate(control.hint));
        if (control.accessibleName != nullptr)
            view.SetAccessibleName(control.id, translator.Translate(control.accessibleName));
        if (control.font != nullptr)
            view.SetFontFace(control.id, translator.Translate(control.font));
    }
    applied_ = translator.ActiveLanguage();
    translated_ = true;
}

bool WindowTexts::Retranslate(FormView& view, localisation::Translator& translator) {
    // applied_ starts empty, so without translated_ an empty active language would pass for one
    // already applied.
    if (translated_ && applied_ == translator.ActiveLanguage())
        return false;
    Translate(view, translator);
    return true;
}

FittedCaption FitCaption(const Rect& drawn, Size needed, bool rightAligned, int clientWidth) {
    FittedCaption fitted{drawn, 0};
    const int wanted = std::max(drawn.width, needed.width);
    if (!rightAligned) {
        // With left 10, width 50, 120 wanted and a client width of 100, the result is 90. The
        // outer max keeps the drawn width when less room than that is left.
        fitted.place.width = std::max(drawn.width, std::min(wanted, clientWidth - drawn.left));
        return fitted;
    }
    // With the drawn right edge at 60 and 80 wanted, left stops at 0 and the buddy shifts by 20;
    // with 50 wanted, left is 10 and the shift 0.
    const int left = std::max(0, drawn.Right() - wanted);
    fitted.place.left = left;
    fitted.place.width = wanted;
    fitted.buddyShift = left + wanted - drawn.Right();
    return fitted;
}

int ClientWidthForCaption(int drawnWidth, int needed) {
    return std::max(drawnWidth, needed);
}

void FitCaptions(const WindowLayout& layout, FormView& view) {
    // Only a window that must grow is placed: one whose view cannot tell keeps its size.
    const int width = ClientWidthForCaption(layout.client.width, view.TextExtent(kWindow).width);
    if (width > layout.client.width)
        view.SetPlace(kWindow, {0, 0, width, layout.client.height});
    for (const ControlLayout& control : layout.controls) {
        if (!(control.flags & kGrowsWithText))
            continue;
        const bool right = (control.flags & kRightAligned) != 0;
        const FittedCaption fitted =
            FitCaption(control.place, view.TextExtent(control.id), right, layout.client.width);
        view.SetPlace(control.id, fitted.place);
        if (!right || control.buddy == kWindow)
            continue;
        if (const ControlLayout* buddy = layout.Find(control.buddy)) {
            Rect moved = buddy->place;
            moved.left += fitted.buddyShift;
            view.SetPlace(buddy->id, moved);
        }
    }
}

}  // namespace quillpack::forms
