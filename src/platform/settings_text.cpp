/*
 * Wraps one read or write of a setting between opening and closing the store, and hands a thrown
 * SettingsError back as a returned value.
 */
#include "platform/settings_store.h"

namespace quillpack::platform {

StoredText ReadStoredText(SettingsStore& store, const std::string& name) {
    StoredText result;
    result.keyExists = store.KeyExists();
    // A key that exists but cannot be opened returns here with keyExists still true and no value.
    if (!result.keyExists || !store.Open(false))
        return result;
    try {
        result.value = store.ReadText(name);
    } catch (const SettingsError& error) {
        result.error = error;
    }
    store.Close();
    return result;
}

std::optional<SettingsError> StoreText(SettingsStore& store, const std::string& name,
                                       const std::string& value) {
    if (!store.Open(true))
        return SettingsError(SettingsError::Kind::CannotSet, name);
    std::optional<SettingsError> failure;
    try {
        store.WriteText(name, value);
    } catch (const SettingsError& error) {
        failure = error;
    }
    // Reached after a caught SettingsError too, so the key does not stay open.
    store.Close();
    return failure;
}

}  // namespace quillpack::platform
