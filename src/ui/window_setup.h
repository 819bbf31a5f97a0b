#pragma once

#include "forms/layout.h"

class QFont;
class QFontMetrics;
class QString;
class QWidget;

namespace quillpack::ui {

// The widget of a row of a layout table, on `client`, of the row's kind and with its flags;
// nullptr for a menu or a menu entry, which the menu bar makes.
QWidget* MakeWidget(const forms::ControlLayout& row, QWidget& client);

// Where Tahoma and MS Sans Serif are missing, the closest faces in width come first, so the
// captions keep to the places drawn for them.
void PreferNarrowSubstitutes();

// The size in points of a window's face: the table's, or larger for a user whose desktop
// font is larger than the ordinary size.
double FacePoints(const forms::WindowLayout& layout);
// The window's `face` at that size, narrow stand-ins first where it is missing.
QFont WindowFace(const forms::WindowLayout& layout, const QString& face);
// How far the window's places grow for its face.
double Growth(const QFont& face);
// A list's row of `drawn` pixels, grown as the places grow for the list's face.
int RowHeight(int drawn, const QFontMetrics& face);

// The one set-up of our windows from their table: the frame's flags, the window's face at its
// size (narrow stand-ins first where it is missing), the client area of fixed size, grown
// with the face, and white.
// A dialog is its own client area.
void SetUpWindow(QWidget& window, QWidget& client, const forms::WindowLayout& layout);
// Centres a window on the screen it is on.
void CentreOnScreen(QWidget& window);

}  // namespace quillpack::ui
