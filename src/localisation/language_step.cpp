#include "localisation/language_step.h"

#include "packaging/fill_in.h"

namespace quillpack::localisation {

StoredLanguage ReadStoredLanguage(platform::SettingsStore& store) {
    const platform::StoredText stored =
        platform::ReadStoredText(store, platform::kLanguageValueName);
    StoredLanguage result;
    if (!stored.keyExists || stored.error) {
        result.code = kDefaultLanguageCode;
        result.error = stored.error;
    } else {
        result.code = stored.value.value_or(std::string());
    }
    return result;
}

std::string TranslatedMessage(const platform::SettingsError& error, Translator& translator) {
    return packaging::FillIn(translator.Translate(error.messageTemplate()), error.valueName());
}

LanguageStepResult RunLanguageStep(Translator& translator, platform::SettingsStore& store) {
    LanguageStepResult result;
    result.stored = ReadStoredLanguage(store);
    if (result.stored.error)
        result.message = TranslatedMessage(*result.stored.error, translator);
    translator.SelectLanguage(result.stored.code);
    return result;
}

}  // namespace quillpack::localisation
