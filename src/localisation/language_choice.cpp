#include "localisation/language_choice.h"

#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "platform/text_encoding.h"

namespace quillpack::localisation {

LanguageChoiceResult ApplyLanguageChoice(const std::vector<std::string>& entries,
                                         std::optional<std::size_t> selected,
                                         Translator& translator, platform::SettingsStore& store,
                                         const std::function<void()>& retranslateWindows) {
    LanguageChoiceResult result;
    const std::size_t index = selected.value_or(0);
    if (index >= entries.size()) {
        result.outcome = LanguageChoiceResult::Outcome::EmptyList;
        result.message = packaging::ErrorBoxText(packaging::FillInNumber(
            translator.Translate(texts::kListIndexOutOfBounds), std::to_string(index)));
        return result;
    }
    const std::string code = platform::Utf8ToNative(entries[index]);
    translator.SelectLanguage(code);
    if (retranslateWindows)
        retranslateWindows();

    const std::optional<platform::SettingsError> failure =
        platform::StoreText(store, platform::kLanguageValueName, code);
    if (failure) {
        result.outcome = LanguageChoiceResult::Outcome::NotStored;
        result.message = packaging::ErrorBoxText(TranslatedMessage(*failure, translator));
    }
    return result;
}

}  // namespace quillpack::localisation
