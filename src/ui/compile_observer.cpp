#include "ui/compile_observer.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/text_encoding.h"

namespace quillpack::ui {

WindowCompileObserver::WindowCompileObserver(QWidget& owner, QPlainTextEdit& log,
                                             QPushButton& compileButton, Desktop& desktop,
                                             localisation::Translator& translator)
    : owner_(owner),
      log_(log),
      compileButton_(compileButton),
      desktop_(desktop),
      translator_(translator) {}

std::string WindowCompileObserver::Translate(std::string_view english) {
    return translator_.Translate(english);
}

std::string WindowCompileObserver::ToDisplay(std::string_view native) {
    return platform::NativeToUtf8(native);
}

void WindowCompileObserver::OnEvent(const packaging::CompileEvent& event) {
    // appendPlainText lays out the new block alone, so a line costs the same at the end of a
    // long log as at its start.
    log_.appendPlainText(QString::fromUtf8(event.logLine));
}

void WindowCompileObserver::LetEventsThrough() {
    QCoreApplication::processEvents();
}

void WindowCompileObserver::ShowMessage(const std::string& text) {
    desktop_.ShowMessage(&owner_, QString::fromUtf8(text));
}

void WindowCompileObserver::ShowError(const std::string& text) {
    desktop_.ShowError(&owner_, QString::fromUtf8(text));
}

void WindowCompileObserver::SetCompileAvailable(bool available) {
    compileButton_.setEnabled(available);
}

}  // namespace quillpack::ui
