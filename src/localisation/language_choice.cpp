/*
 * Makes one list entry the active language, refreshes the windows through the callback, then tries
 * to store the entry. Selection comes before storage and is not undone when storing fails, so the
 * message about a failed write is looked up in the new language, while the out-of-range message
 * still uses the old one.
 */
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
    // With no selection and an empty list this reads 0 >= 0, and the message carries "0"; index 3
    // in a list of 3 ends here too.
    if (index >= entries.size()) {
        result.outcome = LanguageChoiceResult::Outcome::EmptyList;
        result.message = packaging::ErrorBoxText(packaging::FillIn(
            translator.Translate(texts::kListIndexOutOfBounds), std::to_string(index), "%d"));
        return result;
    }
    const std::string code = platform::Utf8ToNative(entries[index]);
    translator.SelectLanguage(code);
    if (retranslateWindows)
        retranslateWindows();

    std::optional<platform::SettingsError> failure;
    if (store.Open(true)) {
        try {
            store.WriteText(platform::kLanguageValueName, code);
        } catch (const platform::SettingsError& error) {
            // Kept rather than rethrown, so that Close below also runs after a failed write.
            failure = error;
        }
        store.Close();
    } else {
        // A key that cannot be created is reported as the value that could not be set.
        failure.emplace(platform::SettingsError::Kind::CannotSet, platform::kLanguageValueName);
    }
    if (failure) {
        result.outcome = LanguageChoiceResult::Outcome::NotStored;
        result.message = packaging::ErrorBoxText(TranslatedMessage(*failure, translator));
    }
    return result;
}

}  // namespace quillpack::localisation
