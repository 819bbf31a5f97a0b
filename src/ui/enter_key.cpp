/*
 * Makes Enter click a focused button through an event filter installed on that button alone.
 */
#include "ui/enter_key.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace quillpack::ui {

namespace {

class EnterPresses final : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is allowed; Shift+Enter and a
        // held key's repeats go on to the button.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) || key->isAutoRepeat())
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        if (button->isEnabled())
            button->click();
        return true;
    }
};

}  // namespace

void PressOnEnter(QPushButton& button) {
    // The button is the filter's parent and deletes it.
    button.installEventFilter(new EnterPresses(&button));
}

}  // namespace quillpack::ui
