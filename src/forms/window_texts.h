#pragma once

#include <string>

#include "forms/layout.h"
#include "forms/view.h"
#include "localisation/translator.h"

namespace quillpack::forms {

// A window's translation by its layout table: the caption, each control's caption, hint and
// accessible name, and the font faces (the window's and a control's own), each looked up as one
// key.
class WindowTexts {
  public:
    explicit WindowTexts(const WindowLayout& layout) : layout_(layout) {}

    // Sets every text of the table to its translation in the active language, and notes that
    // language as applied.
    void Translate(FormView& view, localisation::Translator& translator);
    // Translate, unless the active language is the one last applied (letter case counting).
    // Whether it translated.
    bool Retranslate(FormView& view, localisation::Translator& translator);
    // Empty until the first translation.
    const std::string& AppliedLanguage() const { return applied_; }
    bool IsTranslated() const { return translated_; }

  private:
    const WindowLayout& layout_;
    std::string applied_;
    bool translated_ = false;
};

// Where a caption that grows with its text goes.
struct FittedCaption {
    Rect place;
    int buddyShift = 0;  // how far a right-aligned label pushes what it names to the right
};

// A caption grows with its text, as a translation or another font may need: the drawn place
// is the least. A left-aligned one widens rightwards up to the client area's right edge; a
// right-aligned one widens leftwards, and one too wide for the room on its left starts at the
// left edge and pushes what it names rightwards, keeping the gap between them. The height
// stays as drawn.
FittedCaption FitCaption(const Rect& drawn, Size needed, bool rightAligned, int clientWidth);
// Fits every caption of the window that grows with its text (kGrowsWithText), moving a
// right-aligned one's buddy from its drawn place; and the window's own caption, whose room
// (TextExtent of kWindow: its text and the frame's buttons, as the window manager draws them)
// widens the client area where the drawn width is too narrow for it. The controls keep their
// places.
void FitCaptions(const WindowLayout& layout, FormView& view);
// The client area's width that leaves a caption needing `needed` pixels uncut.
int ClientWidthForCaption(int drawnWidth, int needed);

}  // namespace quillpack::forms
