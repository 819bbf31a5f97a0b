// The language list: its bytes, its line ends and where it is read from.
#include "localisation/language_list.h"

#include <gtest/gtest.h>

#include "catalog_support.h"
#include "localisation/system_locale.h"
#include "packaging/file_error.h"

namespace quillpack::localisation {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// One input and the entries it must give; `what` names the case when it fails.
struct ListCase {
    const char* what;
    std::string bytes;
    Entries entries;
};

// Bytes as written, NULs included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the NUL that the compiler adds to a literal, so N - 1 drops that one and keeps
    // those inside: Bytes("a\0b") has N = 4 and gives 3 bytes. Building the string from the bare
    // pointer would stop at the first NUL.
    return std::string(text, N - 1);
}

// The system's 8-bit text: file-name bytes on POSIX (UTF-8 in practice), code page 1252
// where the Windows tests run.
#ifdef _WIN32
const std::string kLatin1E = "caf\xC3\xA9";               // E9 is é
const std::string kUtf8WithoutMark = "\xC3\x83\xC2\xA9";  // C3 A9 read as Ã©
#else
// EF BF BD is U+FFFD, the replacement character.
const std::string kLatin1E = "caf\xEF\xBF\xBD";  // E9 alone is no UTF-8
const std::string kUtf8WithoutMark = "\xC3\xA9";
#endif

// The first bytes choose the decoding: EF BB BF for UTF-8, FF FE or FE FF for UTF-16, and
// otherwise the system's 8-bit text. Whatever the encoding, the entries come out as UTF-8.
TEST(LanguageList, ParsesTheBytesOfTheFile) {
    // A break ends an entry and does not start one, so "\n" gives one empty entry and an empty
    // file none. In "a\r\r\nb" the first CR ends "a" and the CR LF after it ends an empty line. A
    // second FF FE is ordinary text, U+FEFF, which is EF BB BF in UTF-8. Some literals are split
    // because a hex escape takes in every hex digit that follows: "\xBF" joined to "de" would be
    // read as one escape.
    const ListCase cases[] = {
        {"empty file", "", {}},
        {"LF", "en_US\nde\nfr", {"en_US", "de", "fr"}},
        {"CR LF", "en_US\r\nde\r\nfr", {"en_US", "de", "fr"}},
        {"CR alone", "en_US\rde\rfr", {"en_US", "de", "fr"}},
        {"mixed line ends", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"CR then CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"trailing LF adds no entry", "en_US\nde\n", {"en_US", "de"}},
        {"trailing CR LF adds no entry", "en_US\r\nde\r\n", {"en_US", "de"}},
        {"a lone break is one empty entry", "\n", {""}},
        {"empty lines are entries", "\nde\n\nfr\n\n", {"", "de", "", "fr", ""}},
        {"blanks kept", " de\nde \n\t", {" de", "de ", "\t"}},
        {"duplicates and comments kept", "de\n#fr\nde", {"de", "#fr", "de"}},
        {"NUL ends the text", Bytes("de\nfr\0\nen_US"), {"de", "fr"}},
        {"NUL mid-line", Bytes("de\nf\0r"), {"de", "f"}},
        {"no mark, a byte beyond ASCII", "caf\xE9\nde", {kLatin1E, "de"}},
        {"no mark, UTF-8", "\xC3\xA9", {kUtf8WithoutMark}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\nde\r\n",
         {"caf\xC3\xA9", "de"}},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", {}},
        {"UTF-8 mark, U+2028",
         "\xEF\xBB\xBF"
         "de\xE2\x80\xA8"
         "fr",
         {"de", "fr"}},
        {"UTF-8 mark, NUL",
         Bytes("\xEF\xBB\xBF"
               "de\0fr"),
         {"de"}},
        {"UTF-16 LE",
         Bytes("\xFF\xFE"
               "d\0e\0\r\0\n\0\xE9\0\n\0"),
         {"de", "\xC3\xA9"}},
        {"UTF-16 BE", Bytes("\xFE\xFF\0d\0e\0\r\0f\0r"), {"de", "fr"}},
        {"UTF-16 LE, U+2028",
         Bytes("\xFF\xFE"
               "d\0e\0\x28\x20"
               "f\0r\0"),
         {"de", "fr"}},
        {"UTF-16 BE, beyond the BMP", Bytes("\xFE\xFF\xD8\x3D\xDE\x00\0\n"), {"\xF0\x9F\x98\x80"}},
        {"UTF-16 LE, NUL",
         Bytes("\xFF\xFE"
               "d\0e\0\0\0f\0r\0"),
         {"de"}},
        {"UTF-16, lone surrogate and odd byte",
         Bytes("\xFF\xFE"
               "\x00\xD8"
               "a\0"
               "b"),
         {"\xEF\xBF\xBD"
          "a\xEF\xBF\xBD"}},
        {"a mark only at the start counts",
         Bytes("\xFF\xFE"
               "\xFF\xFE"
               "d\0e\0"),
         {"\xEF\xBB\xBF"
          "de"}},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(ParseLanguageList(c.bytes), c.entries) << c.what;
}

TEST(LanguageList, LiesInTheDataFolderBesideTheExecutableInABuild) {
    const std::string path = LanguageListPath();
    EXPECT_EQ(path, (fs::path(ExecutableFolder()) / "lang.lst").string());
}

// Guards against a reader that stops after one buffer.
TEST(LanguageList, IsReadInFull) {
    testing::TempFolder folder;
    const fs::path file = folder.path() / "lang.lst";
    std::string bytes;
    // The lines come to 88,890 bytes: five fixed bytes in each of 10,000 lines, and 38,890 digits.
    for (int i = 0; i < 10000; ++i)
        bytes += "xx_" + std::to_string(i) + "\r\n";
    testing::WriteBytes(file, bytes);
    const Entries entries = ReadLanguageList(file.string());
    // Must hold before back() is called, which is undefined on an empty vector. The last CR LF
    // adds no further entry.
    ASSERT_EQ(entries.size(), 10000u);
    EXPECT_EQ(entries.back(), "xx_9999");
}

// A path with nothing there and a path that names a folder must fail in the same way, and the
// error must carry the path as it was passed in.
TEST(LanguageList, MissingOrNoFileCannotBeOpened) {
    testing::TempFolder folder;
    // A folder under the list's own name: it exists, but cannot be read as a file.
    fs::create_directory(folder.path() / "lang.lst");
    for (const fs::path& path : {folder.path() / "missing.lst", folder.path() / "lang.lst"}) {
        try {
            ReadLanguageList(path.string());
            // Reached only when nothing was thrown; without it a silent success would pass the
            // test.
            ADD_FAILURE() << path << " was read";
        } catch (const packaging::FileError& error) {
            EXPECT_EQ(error.kind(), packaging::FileError::Kind::CannotOpen) << path;
            EXPECT_EQ(error.path(), path.string());
        }
    }
}

}  // namespace
}  // namespace quillpack::localisation
