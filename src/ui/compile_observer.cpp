/*
 * Shows a running compile in the window. Log lines collect in pending_ and reach the log when
 * events are let through, before a dialog, when the Compile button changes, or at destruction, so
 * the log keeps their order and is up to date at each of these points.
 */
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

// Writes out the last waiting lines, so the log widget must outlive the observer.
WindowCompileObserver::~WindowCompileObserver() {
    Flush();
}

void WindowCompileObserver::Flush() {
    // Without this test an empty join would add a blank line to the log.
    if (pending_.isEmpty())
        return;
    // appendPlainText lays out the new blocks alone, so lines cost the same at the end of a
    // long log as at its start.
    log_.appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
}

std::string WindowCompileObserver::Translate(std::string_view english) {
    return translator_.Translate(english);
}

std::string WindowCompileObserver::ToDisplay(std::string_view native) {
    return platform::NativeToUtf8(native);
}

void WindowCompileObserver::OnEvent(const packaging::CompileEvent& event) {
    pending_.append(QString::fromUtf8(event.logLine));
}

void WindowCompileObserver::LetEventsThrough() {
    constexpr qint64 kEventInterval = 15;  // ms
    // The timer is invalid until its first start, so the first call goes through; later, 14 ms
    // returns and 15 ms proceeds.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventInterval)
        return;
    Flush();
    QCoreApplication::processEvents();
    // Started after the events are handled, so their own handling time does not count towards the
    // interval.
    sinceEvents_.start();
}

void WindowCompileObserver::ShowMessage(const std::string& text) {
    Flush();
    desktop_.ShowMessage(&owner_, QString::fromUtf8(text));
}

void WindowCompileObserver::ShowError(const std::string& text) {
    Flush();
    desktop_.ShowError(&owner_, QString::fromUtf8(text));
}

void WindowCompileObserver::SetCompileAvailable(bool available) {
    Flush();
    compileButton_.setEnabled(available);
}

}  // namespace quillpack::ui
