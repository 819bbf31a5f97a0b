#pragma once

#include <optional>
#include <string>

#include "localisation/translator.h"
#include "platform/settings_store.h"

namespace quillpack::localisation {

// The code every first start uses: nothing stored yet.
inline constexpr char kDefaultLanguageCode[] = "en_US";

struct StoredLanguage {
    // The code to select: the stored one; empty (the system's language) when the key holds
    // no value or cannot be opened; "en_US" when there is no key, and also when the stored
    // value is not text, so the tool starts as on its first day.
    std::string code;
    // Set when the stored value is not text ("Invalid data type for '%s'").
    std::optional<platform::SettingsError> error;
};

// Reads the stored language without writing anything.
StoredLanguage ReadStoredLanguage(platform::SettingsStore& store);

struct LanguageStepResult {
    StoredLanguage stored;
    // The error's text, translated in the language active before the step and filled in;
    // empty when there was none. The caller reports it.
    std::string message;
};

// The language step of start-up: reads the stored language and selects it.
LanguageStepResult RunLanguageStep(Translator& translator, platform::SettingsStore& store);

// A settings error's message through the lookup, its value name filled in.
std::string TranslatedMessage(const platform::SettingsError& error, Translator& translator);

}  // namespace quillpack::localisation
