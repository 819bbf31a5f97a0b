#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "packaging/fill_in.h"

namespace quillpack::platform {

// A failed read or write of a stored value. The message is kept as its English template
// with "%s" standing for the value's name, so the front end can translate it first.
class SettingsError : public std::runtime_error {
  public:
    enum class Kind {
        InvalidType,  // "Invalid data type for '%s'"
        CannotSet     // "Failed to set data for '%s'"
    };

    SettingsError(Kind kind, std::string valueName)
        : std::runtime_error(packaging::FillIn(Template(kind), valueName)),
          kind_(kind),
          valueName_(std::move(valueName)) {}

    Kind kind() const { return kind_; }
    const std::string& valueName() const { return valueName_; }
    const char* messageTemplate() const { return Template(kind_); }

    static const char* Template(Kind kind) {
        return kind == Kind::InvalidType ? "Invalid data type for '%s'"
                                         : "Failed to set data for '%s'";
    }

  private:
    Kind kind_;
    std::string valueName_;
};

// The tool's per-user settings: the key Software\Tallowmere\Quillpack of the current user.
// On Windows that is the registry key itself; elsewhere the key is the text file
// $XDG_CONFIG_HOME/Tallowmere/Quillpack.conf (default ~/.config/...), with the values under
// [General] as name=value lines. Values are 8-bit text, kept byte for byte.
//
// A value is written plainly when that reads back the same; otherwise it stands in double
// quotes with \\, \", \n, \r, \t and \xHH escapes (a value with blanks at either end, a
// control character or a leading quote). A quoted value that does not decode counts as a
// value of another type than text.
class SettingsStore {
  public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Whether the key exists, without opening or creating it.
    bool KeyExists();
    // Opens the key for reading and writing, creating it first when `create` is set.
    // False when the key is missing (and not to be created) or cannot be opened or created.
    bool Open(bool create);
    void Close();
    bool IsOpen() const;

    // The text value `name` of the open key: nullopt when the value is missing or no key is
    // open. Throws SettingsError(InvalidType) when the value is not text.
    std::optional<std::string> ReadText(const std::string& name);
    // Stores `value` as the text value `name` of the open key. Throws
    // SettingsError(CannotSet) when no key is open or the value cannot be stored.
    void WriteText(const std::string& name, const std::string& value);

    // Where the key lives, for messages: the file path, or the registry path.
    std::string Location() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One text value read in one go: the key opened for reading, the value read, the key closed.
struct StoredText {
    bool keyExists = false;              // false: there is no key, and nothing was opened
    std::optional<std::string> value;    // nullopt: no key, a key that cannot be opened, no value
    std::optional<SettingsError> error;  // set, and no value, where the value is not text
};
StoredText ReadStoredText(SettingsStore& store, const std::string& name);

// One text value stored in one go, the key created where it is missing: nothing when it is
// stored, else what failed (a key that cannot be created or opened counts as the value that
// could not be set). The key is closed after either way.
std::optional<SettingsError> StoreText(SettingsStore& store, const std::string& name,
                                       const std::string& value);

// The name of the value holding the interface language.
inline constexpr char kLanguageValueName[] = "Language";
// The name of the value holding the window's installer layout: "ordinary" (or missing),
// "stepped" or "data-file".
inline constexpr char kInstallerLayoutValueName[] = "InstallerLayout";
// The name of the value holding whether the window compresses the installer's files: "yes",
// or "no" (anything else, or missing).
inline constexpr char kCompressFilesValueName[] = "CompressFiles";

}  // namespace quillpack::platform
