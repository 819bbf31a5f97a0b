#include "ui/menu_bar.h"

#include <QMenu>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOption>

namespace quillpack::ui {

namespace {

// The application's style, except that a separator in the bar justifies the entries after it to
// the right edge, Alt always leads into the bar, and the entry the keyboard is on shows as
// highlighted even before its menu opens (some styles draw it only while the menu is open).
class MenuBarStyle final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DrawMenuBarSeparator || hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuBarItem && widget != nullptr && widget->hasFocus() &&
            (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem highlighted = *item;
                highlighted.state |= State_Sunken;
                QProxyStyle::drawControl(element, &highlighted, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent) {
    // Its own copy of the application's style, so the application's widgets keep theirs.
    auto* style = new MenuBarStyle;
    style->setParent(this);
    setStyle(style);
    // The bar is drawn inside the window, where the right edge is ours to lay out.
    setNativeMenuBar(false);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &MainMenuBar::OpenFirstMenu);
}

void MainMenuBar::PlaceAtRightEdge(QMenu* menu) {
    QAction* entry = menu->menuAction();
    removeAction(entry);
    addSeparator();
    addAction(entry);
}

void MainMenuBar::OpenFirstMenu() {
    for (QAction* entry : actions()) {
        if (entry->menu() != nullptr && entry->isVisible() && entry->isEnabled()) {
            setActiveAction(entry);
            return;
        }
    }
}

}  // namespace quillpack::ui
