#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

#include "localisation/translator.h"
#include "packaging/compile_run.h"
#include "ui/desktop.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quillpack::ui {

// A compile run as the main window shows it: each stage a line of the progress log, the
// window's pending events let through at every opening the run offers, its messages in the
// desktop's dialogs, the Compile button enabled and disabled.
//
// Lines wait in order until the next opening and go into the log together; events are let
// through at an opening once 15 ms have passed since the last time, so on a project of many
// small files the window repaints about sixty times a second instead of once per file. The run is
// never stopped from here: a request to end the program waits for the installer to be written.
class WindowCompileObserver final : public packaging::CompileObserver {
  public:
    WindowCompileObserver(QWidget& owner, QPlainTextEdit& log, QPushButton& compileButton,
                          Desktop& desktop, localisation::Translator& translator);
    ~WindowCompileObserver() override;

    std::string Translate(std::string_view english) override;
    std::string ToDisplay(std::string_view native) override;
    void OnEvent(const packaging::CompileEvent& event) override;
    void LetEventsThrough() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void SetCompileAvailable(bool available) override;

  private:
    void Flush();

    QWidget& owner_;
    QPlainTextEdit& log_;
    QPushButton& compileButton_;
    Desktop& desktop_;
    localisation::Translator& translator_;
    QStringList pending_;
    QElapsedTimer sinceEvents_;
};

}  // namespace quillpack::ui
