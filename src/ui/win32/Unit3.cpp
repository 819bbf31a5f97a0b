#include "ui/win32/Unit3.h"

#include "localisation/interface_texts.h"
#include "localisation/language_choice.h"
#include "localisation/language_list.h"
#include "packaging/compile_run.h"
#include "packaging/file_error.h"
#include "platform/text_encoding.h"
#include "platform/wide_text.h"
#include "ui/win32/Unit1.h"

namespace quillpack::ui::win32 {

namespace texts = localisation::texts;

TForm3::TForm3(HWND owner, localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop)
    : translator_(translator),
      settings_(settings),
      desktop_(desktop),
      listPath_(localisation::LanguageListPath()) {
    using K = ControlKind;
    CreateDialogWindow(L"QuillpackLanguageChooser", 156, 193, owner,
                       {{kTntLabel1, K::Label, 8, 8, 133, 13, texts::kLanguageChooserLabel, ""},
                        {kTntListBox1, K::ListBox, 8, 24, 137, 129, "", ""},
                        {kTntButton1, K::Button, 40, 160, 75, 25, texts::kTranslate, ""}},
                       0);
    ::SendDlgItemMessageW(Handle(), kTntListBox1, LB_SETITEMHEIGHT, 0, Scale(13));
    TranslateTexts();
}

void TForm3::TranslateTexts() {
    for (const ControlPlace& place : Places()) {
        if (!place.caption.empty())
            SetControlText(Handle(), place.id, translator_.Translate(place.caption));
    }
    ::SetWindowTextW(
        Handle(),
        platform::WideFromUtf8(translator_.Translate(texts::kLanguageChooserCaption)).c_str());
    FitLabels(Handle(), Places());
    appliedLanguage_ = translator_.ActiveLanguage();
}

void TForm3::Retranslate() {
    if (appliedLanguage_ != translator_.ActiveLanguage())
        TranslateTexts();
}

std::vector<std::string> TForm3::Entries() const {
    HWND list = ::GetDlgItem(Handle(), kTntListBox1);
    std::vector<std::string> entries;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::wstring entry(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, row, 0)),
                           L'\0');
        ::SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(entry.data()));
        entries.push_back(platform::Utf8FromWide(entry));
    }
    return entries;
}

void TForm3::FormShow() {
    HWND list = ::GetDlgItem(Handle(), kTntListBox1);
    std::vector<std::string> entries;
    try {
        entries = localisation::ReadLanguageList(listPath_);
    } catch (const packaging::FileError& error) {
        // The list stays as it was; the dialog is shown all the same.
        ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        desktop_.ShowError(Handle(),
                           platform::WideFromUtf8(packaging::ErrorBoxText(
                               packaging::FillIn(translator_.Translate(error.messageTemplate()),
                                                 platform::NativeToUtf8(error.path())))));
        return;
    }
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries) {
        ::SendMessageW(list, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(platform::WideFromUtf8(entry).c_str()));
    }
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void TForm3::TntButton1Click() {
    const LRESULT row = ::SendDlgItemMessageW(Handle(), kTntListBox1, LB_GETCURSEL, 0, 0);
    std::optional<std::size_t> selected;
    if (row != LB_ERR)
        selected = static_cast<std::size_t>(row);
    const localisation::LanguageChoiceResult result =
        localisation::ApplyLanguageChoice(Entries(), selected, translator_, settings_, [this] {
            if (retranslate_)
                retranslate_();
        });
    if (result.outcome != localisation::LanguageChoiceResult::Outcome::Stored) {
        desktop_.ShowError(Handle(), platform::WideFromUtf8(result.message));
        return;
    }
    CloseDialog();
}

void TForm3::OnCommand(int id, int code) {
    if (id == kTntButton1 && code == BN_CLICKED)
        TntButton1Click();
}

}  // namespace quillpack::ui::win32
