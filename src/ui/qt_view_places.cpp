#include "ui/qt_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include "ui/window_setup.h"

// The window's places and faces: each widget's place from its row of the layout table, grown
// with the window's face, the faces that follow the language, and a dialog's width for its
// title.
namespace quillpack::ui {

void QtFormView::SetFontFace(forms::ControlId id, const std::string& face) {
    if (id == forms::kWindow) {
        window_.setFont(WindowFace(layout_, QString::fromStdString(face)));
        // A face of another height moves every place.
        const double growth = Growth(window_.font());
        if (growth != growth_) {
            growth_ = growth;
            const std::map<forms::ControlId, forms::Rect> places = places_;
            for (const auto& [control, place] : places)
                ApplyPlace(control, place);
        }
        return;
    }
    if (QWidget* widget = Widget(id)) {
        QFont font = widget->font();
        font.setFamily(QString::fromStdString(face));
        font.setPointSizeF(FacePoints(layout_));
        widget->setFont(font);
    }
}

forms::Size QtFormView::TextExtent(forms::ControlId id) const {
    if (id == forms::kWindow) {
        // The window manager draws the caption in the desktop's font, often bold, beside the
        // window's icon and its buttons: many draw minimise and maximise beside the close box
        // whatever the window asks for.
        QFont title = QApplication::font();
        title.setBold(true);
        constexpr int buttons = 3;
        constexpr int kButton = 28;
        constexpr int kIconAndMargins = 56;
        return {forms::Ungrown(QFontMetrics(title).horizontalAdvance(window_.windowTitle()) +
                                   buttons * kButton + kIconAndMargins,
                               growth_),
                forms::Ungrown(QFontMetrics(title).height(), growth_)};
    }
    // In the table's pixels, as places are given.
    if (QWidget* widget = Widget(id)) {
        const QSize needed = widget->sizeHint();
        return {forms::Ungrown(needed.width(), growth_), forms::Ungrown(needed.height(), growth_)};
    }
    return {};
}

void QtFormView::SetPlace(forms::ControlId id, const forms::Rect& place) {
    ApplyPlace(id, place);
}

void QtFormView::ApplyPlace(forms::ControlId id, const forms::Rect& place) {
    places_[id] = place;
    const forms::Rect grown = forms::Grown(place, growth_);
    if (id == forms::kWindow) {
        // The client area: the dialog itself, the main window's central widget.
        if (client_ != nullptr)
            client_->setFixedSize(grown.width, grown.height);
        return;
    }
    if (QWidget* widget = Widget(id))
        widget->setGeometry(grown.left, grown.top, grown.width, grown.height);
}

}  // namespace quillpack::ui
