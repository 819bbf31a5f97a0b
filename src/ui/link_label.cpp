/*
 * Makes a label act as a link. Mouse and key handlers lead to Open(), which hands the current text
 * to open_ or, if that is empty, to the desktop; entering and leaving switch the colour through
 * SetHovered().
 */
#include "ui/link_label.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>

#include "localisation/interface_texts.h"

namespace quillpack::ui {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    QFont face(QString::fromUtf8(localisation::texts::kLinkFont), 8);
    face.setUnderline(true);
    setFont(face);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The text is an address, never markup.
    setTextFormat(Qt::PlainText);
    SetHovered(false);
}

void LinkLabel::SetHovered(bool hovered) {
    hovered_ = hovered;
    // Starts from the present palette, so the other colour roles are kept.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, hovered ? Qt::red : Qt::blue);
    setPalette(colours);
}

void LinkLabel::Open() {
    const QUrl address(text());
    if (open_)
        open_(address);
    else
        QDesktopServices::openUrl(address);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    SetHovered(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    SetHovered(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the label, so a press can be called off by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Open();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // Returning without the base call keeps the key from being passed on to the parent.
        Open();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace quillpack::ui
