#pragma once

// What the presenters' tests share: the stored language kept apart from the user's, a
// translator reading the tests' catalogs, and a small project tree.

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "localisation/catalog_support.h"
#include "localisation/translator.h"
#include "platform/native_file_system.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace quillpack::forms::test {

// The stored language of these tests alone: a settings folder of their own on POSIX; on
// Windows the registry key, removed before and after (ctest runs these tests one at a time).
class SettingsSandbox {
  public:
    SettingsSandbox() : config_("XDG_CONFIG_HOME", folder_.str()) { Clear(); }
    ~SettingsSandbox() { Clear(); }
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    void Store(const std::string& code, const char* name = platform::kLanguageValueName) {
        platform::SettingsStore store;
        ASSERT_TRUE(store.Open(true));
        store.WriteText(name, code);
        store.Close();
    }
    // A stored value of another type than text.
    void StoreNonText(const char* name = platform::kLanguageValueName) {
#ifdef _WIN32
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tallowmere\\Quillpack", 0,
                                    nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD number = 7;
        ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number);
        ::RegCloseKey(key);
#else
        // A quoted value that does not decode.
        quillpack::test::WriteFile((folder_.path() / "Tallowmere" / "Quillpack.conf").string(),
                                   std::string("[General]\n") + name + "=\"\\q\"\n");
#endif
    }
    std::optional<std::string> Stored(const char* name = platform::kLanguageValueName) {
        platform::SettingsStore store;
        if (!store.Open(false))
            return std::nullopt;
        return store.ReadText(name);
    }
    const std::filesystem::path& Folder() const {
        return folder_.path();
    }

  private:
    static void Clear() {
#ifdef _WIN32
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tallowmere\\Quillpack");
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tallowmere");
#endif
    }

    quillpack::test::TempDir folder_;
    testing::ScopedEnv config_;
};

// A translator over the tests' catalogs: "tw" (the main window's texts, "%ver" twice), "nv"
// (a caption without "%ver"), "de" and "fr" (window texts).
class TestCatalogs {
  public:
    TestCatalogs() {
        testing::InstallCatalog(locale_.path(), "tw", "main_window");
        testing::InstallCatalog(locale_.path(), "nv", "main_window_plain");
        testing::InstallCatalog(locale_.path(), "de", "window_de");
        testing::InstallCatalog(locale_.path(), "fr", "window_fr");
        translator.SetLocaleFolder(locale_.str());
    }

    localisation::Translator translator;

  private:
    quillpack::test::TempDir locale_;
};

inline char Separator() {
    return platform::NativeFileSystem().Separator();
}

// A path from names, joined by the platform's separator.
inline std::string Path(std::initializer_list<std::string> names) {
    std::string path;
    bool first = true;
    for (const std::string& name : names) {
        if (!std::exchange(first, false) && (path.empty() || path.back() != Separator()))
            path += Separator();
        path += name;
    }
    return path;
}

}  // namespace quillpack::forms::test
