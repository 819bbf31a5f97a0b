#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/win32/startup.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/win32/system_dialogs.h"

namespace quillpack::wintest {

// The boxes and the file-open dialog as the windows' tests see them: what was shown, and a
// file the dialog "chooses".
class RecordingDialogs final : public ui::win32::SystemDialogs {
  public:
    void ShowMessage(HWND, const std::string& text) override { messages.push_back(text); }
    void ShowError(HWND, const std::string& text) override { errors.push_back(text); }
    void ShowWarning(HWND, const std::string& caption, const std::string& text) override {
        warnings.push_back(caption + "|" + text);
    }
    bool AskYesNo(HWND, const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    std::optional<forms::FileChoice> ChooseFile(
        HWND, const forms::FileDialogSettings& settings) override {
        dialogs.push_back(settings);
        return chosenFile;
    }

    std::vector<std::string> messages, errors, warnings, questions;
    bool answerYes = false;
    std::vector<forms::FileDialogSettings> dialogs;
    std::optional<forms::FileChoice> chosenFile;
};

// The browser, by what it was asked to open.
class RecordingDesktop final : public forms::Desktop {
  public:
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
    void OpenFolder(const std::string& folder, const std::string& selected) override {
        folders.push_back(folder + "|" + selected);
    }
    std::vector<std::string> opened;
    std::vector<std::string> folders;
};

inline constexpr wchar_t kSettingsKey[] = L"Software\\Tallowmere\\Quillpack";

// The order matters: RegDeleteKeyW refuses a key that still has subkeys, so the parent stays if
// something else lives below it. Results are ignored, since a missing key is the state wanted.
inline void RemoveSettingsKey() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tallowmere");
}

// The size is in bytes and counts the closing zero: "de" is stored as (2 + 1) * 2 = 6 bytes.
inline void StoreLanguage(const std::wstring& code) {
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr);
    ::RegSetValueExW(key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(code.c_str()),
                     static_cast<DWORD>((code.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

// Gives nothing when the value is absent, is not a string or does not fit the buffer.
inline std::optional<std::wstring> StoredLanguage() {
    wchar_t value[256] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"Language", RRF_RT_REG_SZ, nullptr, value,
                       &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

inline std::wstring TextOf(HWND window) {
    // The length asked of the window itself: Wine answers GetWindowTextLength for another
    // process's window from its caption, which an edit control never updates.
    std::wstring text(static_cast<std::size_t>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// A control's place in its parent's client area.
inline RECT PlaceOf(HWND control) {
    // The rectangle is mapped as two points, so both corners move from screen to client
    // coordinates.
    RECT place{};
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Lets every waiting message through, as the program's loop would.
inline void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace quillpack::wintest
