#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "localisation/mo_catalog.h"

namespace quillpack::localisation {

// The active interface language and its message catalog.
//
// The catalog of a language code lies at <locale folder>/<code>/LC_MESSAGES/default.mo;
// when no file is there, the folder named by the code's first two characters is tried. It is
// looked for at the first lookup after each selection and kept (or remembered as missing)
// until the next. A file at the place that is no usable catalog counts as none and is
// reported once, as one line naming the file and the fault.
class Translator {
  public:
    // The system's language is active; the catalogs lie in the default locale folder.
    Translator();

    // The folder holding the catalogs. Empty restores the default: $QUILLPACK_LOCALE_DIR
    // when set, else "locale" in the program's data folder (ProgramDataFolder()).
    void SetLocaleFolder(std::string folder);
    const std::string& LocaleFolder() const { return localeFolder_; }

    // Makes `code` the active language, used unchanged as a folder name (8-bit text). The
    // empty code selects the system's language.
    void SelectLanguage(const std::string& code);
    // The active code; for the empty code, the system's code it stood for. Two languages are
    // the same only when their codes are equal, letter case counting.
    const std::string& ActiveLanguage() const { return active_; }

    // The translation of a UTF-8 text: the whole text's entry in the active catalog, looked
    // up with every CR removed, returned with a CR put before each LF that lacks one. The
    // text itself when there is none.
    std::string Translate(std::string_view text);
    // The same, nullopt when the catalog has no entry.
    std::optional<std::string> Find(std::string_view text);

    // The catalog file the active language reads, empty when it has none.
    const std::string& CatalogPath();

    // Where faults of catalog files are reported; standard error unless set.
    void SetReporter(std::function<void(const std::string&)> report);

  private:
    void LoadCatalog();
    std::optional<MoCatalog> ReadCatalog(const std::string& path);

    std::string localeFolder_;
    std::string active_;
    bool searched_ = false;
    std::optional<MoCatalog> catalog_;
    std::string catalogPath_;
    std::function<void(const std::string&)> report_;
};

// The translator of the running tool, shared by every window and the command line.
Translator& DefaultTranslator();
// DefaultTranslator().Translate(text).
std::string Translate(std::string_view text);

}  // namespace quillpack::localisation
