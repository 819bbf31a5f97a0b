#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "platform/settings_store.h"

namespace quillpack::localisation {

struct LanguageChoiceResult {
    enum class Outcome {
        Stored,     // applied and stored: the chooser closes
        EmptyList,  // nothing applied, nothing stored
        NotStored   // applied for this run, but the store could not be written
    };
    Outcome outcome = Outcome::Stored;
    // The error box's text for the two failures, translated in the language active when it
    // arose and filled in; empty when stored.
    std::string message;
};

// The language chooser's Translate. `entries` are the list's entries in UTF-8 and `selected`
// the chosen one (entry 0 when none is). In this order: the entry, in the system's 8-bit
// text, becomes the active language; `retranslateWindows` runs (the windows and the version
// step); the key is opened, created when missing, and the entry written as the stored
// language. An empty list changes nothing.
LanguageChoiceResult ApplyLanguageChoice(const std::vector<std::string>& entries,
                                         std::optional<std::size_t> selected,
                                         Translator& translator, platform::SettingsStore& store,
                                         const std::function<void()>& retranslateWindows);

}  // namespace quillpack::localisation
