/*
 * Looks up interface texts in the message catalog of the active language and gives the text back
 * unchanged when there is no entry. Choosing a folder or language only clears `searched_`; the
 * next call of Find or CatalogPath then loads the catalog, so a selection that is never used reads
 * no file. Keys lose their carriage returns before the lookup and results regain them, which lets
 * callers use either kind of line end.
 */
#include "localisation/translator.h"

#include <cstdlib>
#include <iostream>

#include "localisation/data_folder.h"
#include "localisation/system_locale.h"
#include "packaging/file_error.h"
#include "packaging/paths.h"
#include "platform/native_file_system.h"

using namespace quillpack::packaging;

namespace quillpack::localisation {

namespace {

std::string DefaultLocaleFolder(char separator) {
    // A variable that is set but empty counts as not set.
    if (const char* folder = std::getenv("QUILLPACK_LOCALE_DIR"); folder && folder[0] != '\0')
        return folder;
    return JoinPath(ProgramDataFolder(), "locale", separator);
}

std::string WithoutCarriageReturns(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (char c : text) {
        if (c != '\r')
            key += c;
    }
    return key;
}

std::string WithCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looks at the preceding input character, so an existing CR LF is not doubled: "a\nb\r\nc"
        // becomes "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

Translator::Translator() {
    SetLocaleFolder({});
    SelectLanguage({});
}

void Translator::SetLocaleFolder(std::string folder) {
    localeFolder_ =
        folder.empty() ? DefaultLocaleFolder(platform::NativeFileSystem().Separator()) : folder;
    searched_ = false;
}

void Translator::SelectLanguage(const std::string& code) {
    active_ = code.empty() ? SystemLanguage() : code;
    // Cleared even when the code is the same as before, so selecting a language again makes the
    // next lookup read its file afresh.
    searched_ = false;
}

void Translator::SetReporter(std::function<void(const std::string&)> report) {
    // Faults are reported while a catalog loads, so the reporter has to be set before the first
    // lookup to receive them. An empty function brings back standard error.
    report_ = std::move(report);
}

std::optional<MoCatalog> Translator::ReadCatalog(const std::string& path) {
    std::string problem;
    try {
        platform::NativeFileSystem fs;
        TextBlock bytes = fs.ReadAll(path);
        if (auto catalog = MoCatalog::Parse(std::string(bytes.view()), &problem))
            return catalog;
    } catch (const FileError&) {
        problem = "the file cannot be read";
    }
    const std::string line = "Message catalog " + path + " is not used: " + problem;
    if (report_)
        report_(line);
    else
        std::cerr << line << std::endl;
    return std::nullopt;
}

void Translator::LoadCatalog() {
    // Set before the search, so that a missing or unusable file is remembered too and not tried
    // again at each lookup.
    searched_ = true;
    // Must come before the early return below; otherwise a language without a file would go on
    // using the former language's catalog.
    catalog_.reset();
    catalogPath_.clear();
    platform::NativeFileSystem fs;
    const char separator = fs.Separator();
    auto place = [&](const std::string& folderName) {
        return FolderPrefix(localeFolder_, separator) + folderName + separator + "LC_MESSAGES" +
               separator + "default.mo";
    };
    std::string path = place(active_);
    if (!fs.IsFile(path)) {
        // For "de_DE" the second place tried is the folder "de".
        path = place(active_.substr(0, 2));
        if (!fs.IsFile(path))
            return;
    }
    // A file that is there but unusable leaves the language untranslated; the shorter code's
    // catalog stands in only for a missing file.
    catalog_ = ReadCatalog(path);
    if (catalog_)
        catalogPath_ = path;
}

std::optional<std::string> Translator::Find(std::string_view text) {
    if (!searched_)
        LoadCatalog();
    // An empty text is not looked up, because the MO format keeps the catalog's header under the
    // empty key.
    if (!catalog_ || text.empty())
        return std::nullopt;
    std::optional<std::string_view> found = catalog_->Find(WithoutCarriageReturns(text));
    if (!found)
        return std::nullopt;
    // Builds a new string, so the result stays valid after another language replaces the catalog
    // that `found` points into.
    return WithCarriageReturns(*found);
}

std::string Translator::Translate(std::string_view text) {
    if (std::optional<std::string> found = Find(text))
        return std::move(*found);
    return std::string(text);
}

const std::string& Translator::CatalogPath() {
    // Loads first if needed, so the path belongs to the current selection and not to the one
    // before.
    if (!searched_)
        LoadCatalog();
    return catalogPath_;
}

Translator& DefaultTranslator() {
    // Constructed at the first call, which is when the environment and the system's language are
    // read.
    static Translator translator;
    return translator;
}

std::string Translate(std::string_view text) {
    return DefaultTranslator().Translate(text);
}

}  // namespace quillpack::localisation
