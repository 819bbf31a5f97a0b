#pragma once

// Temporary folders, environment changes and the tests' message catalogs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "localisation/system_locale.h"
#include "support/scoped_env.h"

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

enum class Endianness { Little, Big };

inline const char* EndiannessName(Endianness endianness) {
    return endianness == Endianness::Big ? "big" : "little";
}

// The catalog that GNU msgfmt made of tests/localisation/catalogs/NAME.po at build time, in
// the given byte order. The build host runs msgfmt; the tests, Windows ones too, only read.
inline fs::path PreparedCatalog(const std::string& name,
                                Endianness endianness = Endianness::Little) {
    return fs::path(localisation::ExecutableFolder()) / QP_TEST_CATALOG_FOLDER /
           (name + "." + EndiannessName(endianness) + ".mo");
}

// The bytes of a prepared catalog; a missing one fails the test.
inline std::string CatalogBytes(const std::string& name,
                                Endianness endianness = Endianness::Little) {
    const fs::path file = PreparedCatalog(name, endianness);
    if (!fs::is_regular_file(file)) {
        ADD_FAILURE() << file << " is missing: the build makes it from catalogs/" << name << ".po";
        return {};
    }
    return ReadBytes(file);
}

// Puts the prepared catalog `name` into the locale folder `locale` for `folderName`.
inline void InstallCatalog(const fs::path& locale, const std::string& folderName,
                           const std::string& name, Endianness endianness = Endianness::Little) {
    const std::string bytes = CatalogBytes(name, endianness);
    ASSERT_FALSE(bytes.empty()) << name;
    WriteBytes(locale / folderName / "LC_MESSAGES" / "default.mo", bytes);
}

}  // namespace quillpack::testing
