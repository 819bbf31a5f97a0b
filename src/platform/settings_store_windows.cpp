// The settings key in the current user's registry, through the wide calls: texts are UTF-8 here
// and UTF-16 in the registry.
#include <windows.h>

#include <vector>

#include "platform/settings_store.h"
#include "platform/text_encoding.h"

namespace quillpack::platform {

namespace {

constexpr char kKeyPath[] = "Software\\Tallowmere\\Quillpack";
constexpr wchar_t kWideKeyPath[] = L"Software\\Tallowmere\\Quillpack";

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
    const LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, kWideKeyPath, 0, KEY_READ, &key);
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
        result =
            ::RegCreateKeyExW(HKEY_CURRENT_USER, kWideKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    } else {
        result = ::RegOpenKeyExW(HKEY_CURRENT_USER, kWideKeyPath, 0, KEY_READ | KEY_WRITE, &key);
        // A key we may only read still gives its values; writing then fails on its own.
        if (result == ERROR_ACCESS_DENIED)
            result = ::RegOpenKeyExW(HKEY_CURRENT_USER, kWideKeyPath, 0, KEY_READ, &key);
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
    const std::wstring wideName = WideFromUtf8(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG result = ::RegQueryValueExW(impl_->key, wideName.c_str(), nullptr, &type, nullptr, &size);
    std::vector<wchar_t> data;
    // The value may grow between the two calls: ask again until the buffer holds it.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw SettingsError(SettingsError::Kind::InvalidType, name);
        // Sizes are in bytes; an odd last byte is no whole character and is dropped.
        data.assign(static_cast<std::size_t>(size) / sizeof(wchar_t) + 1, 0);
        DWORD capacity = size;
        result = ::RegQueryValueExW(impl_->key, wideName.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &capacity);
        if (result == ERROR_SUCCESS) {
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw SettingsError(SettingsError::Kind::InvalidType, name);
            // The stored characters may or may not end with their terminator; the text ends
            // at the first one.
            const std::size_t characters = capacity / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < characters && data[length] != 0)
                ++length;
            return Utf8FromWide(std::wstring_view(data.data(), length));
        }
        size = capacity;
    }
    // Missing, or not to be read: no value.
    return std::nullopt;
}

void SettingsStore::WriteText(const std::string& name, const std::string& value) {
    const std::wstring wide = WideFromUtf8(value);
    if (impl_->key == nullptr || wide.size() >= MAXDWORD / sizeof(wchar_t))
        throw SettingsError(SettingsError::Kind::CannotSet, name);
    const LONG result = ::RegSetValueExW(impl_->key, WideFromUtf8(name).c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(wide.c_str()),
                                         static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    if (result != ERROR_SUCCESS)
        throw SettingsError(SettingsError::Kind::CannotSet, name);
}

std::string SettingsStore::Location() const {
    return std::string("HKEY_CURRENT_USER\\") + kKeyPath;
}

}  // namespace quillpack::platform
