/*
 * Checks where the program looks for its data: beside the executable, or in an installed share
 * folder next to the executable's own. The first test builds real folders and varies what they
 * hold. The second swaps in a file system that knows a single folder, so that POSIX and Windows
 * paths can both be tried on one host. The last one ties the result to the layout of the build
 * itself.
 */
#include "localisation/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "catalog_support.h"
#include "localisation/system_locale.h"
#include "platform/native_file_system.h"
#include "support/forwarding_file_system.h"

namespace quillpack::localisation {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A program folder "bin" and the installed data folder "share/quillpack" beside it, each
// holding what a case names.
TEST(DataFolder, BesideTheExecutableFirstThenInstalledShare) {
    // What a candidate folder may hold. A locale folder or a lang.lst file is enough to make it
    // count; a plain file called locale is not.
    enum Content { kNothing, kLocale, kLangList, kLocaleAsFile };
    struct Case {
        Content beside;
        Content installed;
        bool expectInstalled;
    };
    // The folder beside the executable wins whenever it counts, even with just a language list
    // against an installed locale folder. When neither counts, the answer falls back to the
    // executable's folder, hence false in the last two cases.
    const std::vector<Case> cases =
        {
            {kLocale, kLocale, false},      {kLangList, kLocale, false},
            {kNothing, kLocale, true},      {kNothing, kLangList, true},
            {kLocaleAsFile, kLocale, true},  // a file named locale holds no catalogs
            {kNothing, kNothing, false},    {kNothing, kLocaleAsFile, false},
        };
    for (const Case& c : cases) {
        // A fresh root for each case, so nothing made for one case can decide the next.
        TempFolder root;
        const fs::path bin = root.path() / "bin";
        const fs::path installed = root.path() / "share" / "quillpack";
        auto fill = [](const fs::path& folder, Content content) {
            // Made even for kNothing, so the cases differ in content and not in whether the folder
            // exists.
            fs::create_directories(folder);
            if (content == kLocale)
                fs::create_directories(folder / "locale" / "de" / "LC_MESSAGES");
            if (content == kLangList)
                std::ofstream(folder / "lang.lst") << "de\n";
            if (content == kLocaleAsFile)
                std::ofstream(folder / "locale").put('\n');
        };
        fill(bin, c.beside);
        fill(installed, c.installed);
        platform::NativeFileSystem native;
        const std::string found = DataFolderFor(bin.string(), native);
        // Compared as paths, so a different spelling of the separators does not fail the case.
        EXPECT_EQ(fs::path(found), c.expectInstalled ? installed : bin)
            << c.beside << " " << c.installed;
    }
}

// Only the listed folders exist, with the separator a platform uses.
class PathSetFileSystem : public test::ForwardingFileSystem {
  public:
    PathSetFileSystem(packaging::FileSystem& inner, char separator, std::set<std::string> folders)
        : ForwardingFileSystem(inner), separator_(separator), folders_(std::move(folders)) {}
    char Separator() const override { return separator_; }
    // An exact match of strings, with nothing normalised: a doubled or missing separator in the
    // question counts as no such folder.
    bool IsFolder(const std::string& path) override { return folders_.count(path) != 0; }
    // With no files at all, a language list can never decide; the locale folder alone does.
    bool IsFile(const std::string&) override { return false; }

  private:
    char separator_;
    std::set<std::string> folders_;
};

// The installed folder is share/quillpack under the parent of the executable's folder. A trailing
// separator is ignored, so "/opt/qp/bin/" leads to /opt/qp, and a root serves as its own parent. A
// relative folder without a parent in its text gets "..": "bin" becomes "bin/..", and an empty one
// "./..".
TEST(DataFolder, InstalledPlaceAtRootsAndRelativeFolders) {
    struct Case {
        char separator;
        std::string executableFolder;
        std::string localeFolder;  // the one folder that holds catalogs
        std::string expected;
    };
    const std::vector<Case> cases = {
        {'/', "/usr/bin", "/usr/share/quillpack/locale", "/usr/share/quillpack"},
        {'/', "/opt/qp/bin/", "/opt/qp/share/quillpack/locale", "/opt/qp/share/quillpack"},
        {'/', "/", "/share/quillpack/locale", "/share/quillpack"},
        {'/', "/bin", "/share/quillpack/locale", "/share/quillpack"},
        {'/', "", "./../share/quillpack/locale", "./../share/quillpack"},
        {'/', "bin", "bin/../share/quillpack/locale", "bin/../share/quillpack"},
        {'/', "/usr/bin", "/usr/bin/locale", "/usr/bin"},
        {'/', "/usr/bin", "/elsewhere/locale", "/usr/bin"},
        {'\\', "C:\\", "C:\\share\\quillpack\\locale", "C:\\share\\quillpack"},
        {'\\', "C:\\Quillpack", "C:\\share\\quillpack\\locale", "C:\\share\\quillpack"},
        {'\\', "C:\\Quillpack", "C:\\Quillpack\\locale", "C:\\Quillpack"},
        {'\\', "D:\\tools\\qp\\bin", "D:\\tools\\qp\\share\\quillpack\\locale",
         "D:\\tools\\qp\\share\\quillpack"},
    };
    platform::NativeFileSystem native;
    for (const Case& c : cases) {
        // Inside this loop `fs` is the fake file system and hides the namespace alias of the same
        // name.
        PathSetFileSystem fs(native, c.separator, {c.localeFolder});
        EXPECT_EQ(DataFolderFor(c.executableFolder, fs), c.expected) << c.executableFolder;
    }
}

TEST(DataFolder, TheTestsRunWhereTheBuildPutTheData) {
    EXPECT_EQ(fs::path(ProgramDataFolder()), fs::path(ExecutableFolder()));
}

}  // namespace
}  // namespace quillpack::localisation
