#pragma once

#include <functional>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/win32/modal_window.h"

namespace quillpack::ui::win32 {

class Desktop;

// The language chooser: the entries of lang.lst, read anew at every showing; Translate makes
// the chosen one active, retranslates every window and stores it for the next start. The
// close box leaves without any change; Enter in the list applies nothing.
class TForm3 final : public ModalWindow {
  public:
    enum Id : int { kTntLabel1 = 100, kTntListBox1, kTntButton1 };

    TForm3(HWND owner, localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop);

    // What Translate runs between making the language active and storing it: every window's
    // retranslation and the main window's version step.
    void SetRetranslation(std::function<void()> retranslate) {
        retranslate_ = std::move(retranslate);
    }
    void SetLanguageListPath(std::string path) { listPath_ = std::move(path); }
    // Translates the dialog's own texts again after a change of language.
    void Retranslate();

    void FormShow();
    void TntButton1Click();

    std::vector<std::string> Entries() const;

  protected:
    void OnShow() override { FormShow(); }
    void OnCommand(int id, int code) override;

  private:
    void TranslateTexts();

    localisation::Translator& translator_;
    platform::SettingsStore& settings_;
    Desktop& desktop_;
    std::function<void()> retranslate_;
    std::string listPath_;
    std::string appliedLanguage_;
};

}  // namespace quillpack::ui::win32
