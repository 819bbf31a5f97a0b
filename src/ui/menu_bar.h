#pragma once

#include <QMenuBar>

class QMenu;

namespace quillpack::ui {

// The main window's menu bar. A menu placed at the right edge stays one of the bar's own
// entries, so Alt and the arrow keys reach it and screen readers find it among the others;
// the bar lays it out again whenever a caption changes, so no translation pushes it behind the
// extension button. F10, like Alt, takes the keyboard into the bar: it opens the first menu.
// The entry the keyboard is on is drawn highlighted.
class MainMenuBar final : public QMenuBar {
    Q_OBJECT

  public:
    explicit MainMenuBar(QWidget* parent = nullptr);

    // Moves `menu`'s entry to the right edge, behind the others; it keeps its menu.
    void PlaceAtRightEdge(QMenu* menu);
    // Opens the first menu with the keyboard in the bar.
    void OpenFirstMenu();
};

}  // namespace quillpack::ui
