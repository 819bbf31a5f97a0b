#pragma once

// Temporary folders, environment changes and message catalogs made by GNU msgfmt.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "po_text.h"

namespace quillpack::testing {

namespace fs = std::filesystem;

class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        for (;;) {
            path_ = fs::temp_directory_path() / ("qp-loc-" + std::to_string(random()));
            if (fs::create_directory(path_))
                break;
        }
    }
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    fs::path path_;
};

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using PoEntries = std::vector<std::pair<std::string, std::string>>;

// A UTF-8 PO file with the given msgid/msgstr pairs; extra text is appended as written.
inline std::string PoText(const PoEntries& entries, const std::string& extra = {}) {
    std::string po =
        "msgid \"\"\nmsgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n";
    for (const auto& [key, value] : entries)
        po += "\n" + localisation::PoLine("msgid", key) + localisation::PoLine("msgstr", value);
    return po + extra;
}

inline bool HaveMsgfmt() {
#ifdef _WIN32
    return false;  // GNU msgfmt runs on the build host, not beside the Windows programs
#else
    static const bool have = std::system("msgfmt --version >/dev/null 2>&1") == 0;
    return have;
#endif
}

#define QP_REQUIRE_MSGFMT()                                     \
    do {                                                        \
        if (!::quillpack::testing::HaveMsgfmt())                \
            GTEST_SKIP() << "GNU msgfmt is not available here"; \
    } while (0)

enum class Endianness { Little, Big };

inline const char* EndiannessName(Endianness endianness) {
    return endianness == Endianness::Big ? "big" : "little";
}

// Compiles PO text with GNU msgfmt into `target`; fails the test when msgfmt refuses it.
inline void CompileCatalog(const std::string& po, const fs::path& target,
                           Endianness endianness = Endianness::Little) {
    TempFolder scratch;
    const fs::path source = scratch.path() / "catalog.po";
    WriteBytes(source, po);
    fs::create_directories(target.parent_path());
    const std::string command = std::string("msgfmt --endianness=") + EndiannessName(endianness) +
                                " -o '" + target.string() + "' '" + source.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << po;
}

// The catalog bytes msgfmt makes of `po`.
inline std::string CatalogBytes(const std::string& po, Endianness endianness = Endianness::Little) {
    TempFolder scratch;
    const fs::path target = scratch.path() / "catalog.mo";
    CompileCatalog(po, target, endianness);
    return ReadBytes(target);
}

// Puts a catalog for `folderName` into the locale folder `locale`.
inline void InstallCatalog(const fs::path& locale, const std::string& folderName,
                           const PoEntries& entries, Endianness endianness = Endianness::Little) {
    CompileCatalog(PoText(entries), locale / folderName / "LC_MESSAGES" / "default.mo", endianness);
}

}  // namespace quillpack::testing
