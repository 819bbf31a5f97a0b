/*
 * Finds the start-up language in the settings store and hands it to the translator. The message
 * for a failed read is looked up before SelectLanguage runs, since afterwards it would come out in
 * the newly selected language.
 */
#include "localisation/language_step.h"

#include "packaging/fill_in.h"

namespace quillpack::localisation {

StoredLanguage ReadStoredLanguage(platform::SettingsStore& store) {
    StoredLanguage result;
    // A missing key gives the default code, whereas a key that fails to open leaves the code
    // empty, so the two are told apart here.
    if (!store.KeyExists()) {
        result.code = kDefaultLanguageCode;
        return result;
    }
    if (store.Open(false)) {
        try {
            result.code = store.ReadText(platform::kLanguageValueName).value_or(std::string());
        } catch (const platform::SettingsError& error) {
            result.code = kDefaultLanguageCode;
            result.error = error;
        }
        store.Close();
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
