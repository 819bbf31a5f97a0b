#pragma once

class QPushButton;

namespace quillpack::ui {

// Enter (either key) presses `button` while it has the focus, as Space does; where the focus is
// elsewhere the key goes on as before, to a dialog's default button if it has one.
void PressOnEnter(QPushButton& button);

}  // namespace quillpack::ui
