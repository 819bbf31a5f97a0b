// The settings key in the current user's registry, through the 8-bit calls.
#include <windows.h>

#include <vector>

#include "platform/settings_store.h"

namespace quillpack::platform {

namespace {

constexpr char kKeyPath[] = "Software\\Tallowmere\\Quillpack";

}  // namespace

struct SettingsStore::Impl {
    HKEY key = nullptr;
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() {
    Close();
}

bool SettingsStore::KeyExists() {
    HKEY key = nullptr;
    const LONG result = ::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key);
    if (result == ERROR_SUCCESS) {
        ::RegCloseKey(key);
        return true;
    }
    // A key we may not read is there all the same.
    return result == ERROR_ACCESS_DENIED;
}

bool SettingsStore::Open(bool create) {
    Close();
    HKEY key = nullptr;
    LONG result;
    if (create) {
        result = ::RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    } else {
        result = ::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ | KEY_WRITE, &key);
        // A key we may only read still gives its values; writing then fails on its own.
        if (result == ERROR_ACCESS_DENIED)
            result = ::RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key);
    }
    if (result != ERROR_SUCCESS)
        return false;
    impl_->key = key;
    return true;
}

void SettingsStore::Close() {
    if (impl_->key != nullptr) {
        ::RegCloseKey(impl_->key);
        impl_->key = nullptr;
    }
}

bool SettingsStore::IsOpen() const {
    return impl_->key != nullptr;
}

std::optional<std::string> SettingsStore::ReadText(const std::string& name) {
    if (impl_->key == nullptr)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    LONG result = ::RegQueryValueExA(impl_->key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the two calls: ask again until the buffer holds it.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw SettingsError(SettingsError::Kind::InvalidType, name);
        data.assign(static_cast<std::size_t>(size) + 1, 0);
        DWORD capacity = size;
        result =
            ::RegQueryValueExA(impl_->key, name.c_str(), nullptr, &type, data.data(), &capacity);
        if (result == ERROR_SUCCESS) {
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw SettingsError(SettingsError::Kind::InvalidType, name);
            // The stored bytes may or may not end with their terminator; the text ends at
            // the first one.
            std::size_t length = 0;
            while (length < capacity && data[length] != 0)
                ++length;
            return std::string(reinterpret_cast<const char*>(data.data()), length);
        }
        size = capacity;
    }
    // Missing, or not to be read: no value.
    return std::nullopt;
}

void SettingsStore::WriteText(const std::string& name, const std::string& value) {
    if (impl_->key == nullptr || value.size() >= MAXDWORD)
        throw SettingsError(SettingsError::Kind::CannotSet, name);
    const LONG result = ::RegSetValueExA(impl_->key, name.c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(value.c_str()),
                                         static_cast<DWORD>(value.size() + 1));
    if (result != ERROR_SUCCESS)
        throw SettingsError(SettingsError::Kind::CannotSet, name);
}

std::string SettingsStore::Location() const {
    return std::string("HKEY_CURRENT_USER\\") + kKeyPath;
}

}  // namespace quillpack::platform
