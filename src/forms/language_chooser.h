#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/commands.h"
#include "forms/layouts.h"
#include "forms/services.h"
#include "forms/view.h"
#include "forms/window_texts.h"

namespace quillpack::forms {

// The language chooser's rules (TForm3): the languages of "lang.lst", and Translate, which
// switches every window to the chosen one and stores it. Its three failures (a list that
// cannot be read, an empty list, a language that cannot be stored) go to its error box.
class LanguageChooser {
  public:
    // What Translate retranslates besides this window, in this order: the main window, then
    // the folder chooser; then this window; then the main window's version step.
    struct Retranslated {
        std::function<void()> mainWindow;
        std::function<void()> folderChooser;
        std::function<void()> versionStep;
        // Told once every window is retranslated (the toolkit's own dialogs follow).
        std::function<void()> languageChanged;
    };

    // The view must have built its controls from LanguageChooserLayout(). `listPath` is where
    // each showing reads the list.
    LanguageChooser(FormView& view, Services services, std::string listPath);
    LanguageChooser(const LanguageChooser&) = delete;
    LanguageChooser& operator=(const LanguageChooser&) = delete;

    void SetRetranslated(Retranslated retranslated) { retranslated_ = std::move(retranslated); }
    void SetListPath(std::string path) { listPath_ = std::move(path); }

    // Creation: the dialog translated.
    void FormCreate();
    // Each showing: the list filled from the file, no entry selected. A file that cannot be
    // read leaves the list as it was and is reported; the dialog shows all the same.
    void FormShow();
    // Every event of every control; see MainWindow::OnCommand.
    void OnCommand(ControlId control, Event event);
    static std::span<const Command<LanguageChooser>> Commands();

    // Translate: applies and stores the chosen entry (the last selected; the first when
    // none is), then closes the dialog.
    void TntButton1Click();
    // This window's own retranslation.
    void Retranslate();
    void FitCaptions();

    const std::vector<std::string>& Entries() const { return entries_; }

  private:
    void ShowEntries();
    void RetranslateWindows();

    FormView& view_;
    Services services_;
    std::string listPath_;
    WindowTexts texts_;
    Retranslated retranslated_;
    std::vector<std::string> entries_;
};

}  // namespace quillpack::forms
