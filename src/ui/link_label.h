#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

namespace quillpack::ui {

// A label that shows a web address and opens it: its own font, blue and underlined, red
// while the mouse is over it, the hand cursor. A click, or Enter or Space while it has the
// focus, opens the address it shows at that moment.
class LinkLabel final : public QLabel {
    Q_OBJECT

  public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // Where the address goes; the desktop's browser unless set.
    void SetOpener(std::function<void(const QUrl&)> open) { open_ = std::move(open); }
    bool IsHovered() const { return hovered_; }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SetHovered(bool hovered);
    void Open();

    bool hovered_ = false;
    std::function<void(const QUrl&)> open_;
};

}  // namespace quillpack::ui
