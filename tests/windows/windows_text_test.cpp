/*
 * Checks the text and path functions that stand between UTF-8 strings and the wide Windows calls.
 * The first tests cover conversion, with broken input turned into U+FFFD; the others cover the
 * long-path prefix, splitting, the full text of an existing folder and joining to a given base.
 * Expected values are written out or built from a TempFolder, whose helpers convert by their own
 * route. Two tests change the current folder, which belongs to the whole process, and put it back
 * before they end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "windows_test_support.h"

namespace quillpack::wintest {
namespace {

using platform::AbsolutePath;
using platform::FolderText;
using platform::NativeToUtf8;
using platform::SystemPath;
using platform::SystemTextToUtf8;
using platform::Utf8FromWide;
using platform::Utf8ToNative;
using platform::WideFromUtf8;

// Names in four scripts; no ANSI code page holds them all.
const std::pair<std::string, std::wstring> kNames[] = {
    {"", L""},
    {"index.php", L"index.php"},
    {"caf\xC3\xA9.txt", L"caf\u00E9.txt"},
    {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt",
     L"\u041F\u0440\u0438\u0432\u0435\u0442.txt"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\\\xE7\xB4\xA2\xE5\xBC\x95.php",
     L"\u65E5\u672C\u8A9E\\\u7D22\u5F15.php"},
    {"\xF0\x9F\x99\x82.txt", L"\xD83D\xDE42.txt"},  // a pair of surrogates
};

// Both directions are compared with fixed text, so two conversions with matching errors cannot
// cancel out. The native forms must return valid UTF-8 as it is.
TEST(WindowsText, NamesPassBetweenUtf8AndTheWideCallsUnchanged) {
    for (const auto& [utf8, wide] : kNames) {
        EXPECT_EQ(WideFromUtf8(utf8), wide) << utf8;
        EXPECT_EQ(Utf8FromWide(wide), utf8) << utf8;
        EXPECT_EQ(NativeToUtf8(utf8), utf8);
        EXPECT_EQ(Utf8ToNative(utf8), utf8);
    }
    // What is no text becomes U+FFFD, whatever the ANSI code page would have made of it.
    EXPECT_EQ(WideFromUtf8("caf\xE9"), L"caf\uFFFD");
    // E9 opens a three-byte sequence in UTF-8 and nothing follows it, so it is replaced; read as
    // code page 1252 it would have become "é".
    EXPECT_EQ(NativeToUtf8("caf\xE9"), "caf\xEF\xBF\xBD");
    EXPECT_EQ(Utf8FromWide(std::wstring(1, L'\xD800') + L"x"), "\xEF\xBF\xBDx");
}

// A text file's bytes without a mark are in the ANSI code page, 1252 in scripts/test-windows.sh.
TEST(WindowsText, SystemTextIsTheAnsiCodePage) {
    // The expected bytes hold for this code page only, so any other stops the test here. For
    // example, 80 is the euro sign in 1252, U+20AC, which is E2 82 AC in UTF-8.
    ASSERT_EQ(::GetACP(), 1252u) << "Wine's ANSI code page";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"de_AT", "de_AT"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80 \xFF", "\xE2\x82\xAC \xC3\xBF"},
    };
    for (const auto& [ansi, utf8] : cases)
        EXPECT_EQ(SystemTextToUtf8(ansi), utf8) << ansi;
}

// Windows takes a path behind "\\?\" literally, so slashes, "." and ".." must be resolved before
// the prefix goes on. A share loses its two leading backslashes to "\\?\UNC\", and a path that
// already has the prefix gets no second one. A trailing separator is kept.
TEST(WindowsText, PathsBeyondThePlainFormGoBehindTheLongPrefix) {
    const std::string longName(300, 'x');
    const std::wstring wideLong(300, L'x');
    const std::pair<std::string, std::wstring> cases[] = {
        {"C:\\web\\caf\xC3\xA9.php", L"C:\\web\\caf\u00E9.php"},
        {"web/index.php", L"web/index.php"},  // short: left for the plain form to resolve
        {"C:\\web\\" + longName, L"\\\\?\\C:\\web\\" + wideLong},
        {"C:/web/./a/../" + longName + "/", L"\\\\?\\C:\\web\\" + wideLong + L"\\"},
        {"\\\\server\\share\\" + longName, L"\\\\?\\UNC\\server\\share\\" + wideLong},
        {"\\\\?\\C:\\" + longName, L"\\\\?\\C:\\" + wideLong},
    };
    for (const auto& [path, system] : cases)
        EXPECT_EQ(SystemPath(path), system) << path;

    // A short relative name can be long in full, joined to the current folder.
    TempFolder dir;
    // 150 + 1 + 120 is already 271 characters, over MAX_PATH (260) without the temporary folder's
    // part, while this folder alone stays short enough to be made current.
    const std::string folder = dir / std::string(150, 'f');
    ASSERT_TRUE(MakeFolder(folder));
    wchar_t previous[MAX_PATH + 1];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(folder).c_str()));
    const std::string relative(120, 'r');
    // EXPECT rather than ASSERT from here on, so a mismatch still reaches the call that restores
    // the current folder. That call must come before dir is destroyed, as Windows does not remove
    // a folder that is a process's current one.
    EXPECT_EQ(SystemPath(relative), L"\\\\?\\" + Wide(folder + "\\" + relative));
    // Same current folder, but the joined path is short, so the name stays relative.
    EXPECT_EQ(SystemPath("short.php"), L"short.php");
    ::SetCurrentDirectoryW(previous);
}

// The separator between the parts is dropped except at a drive root, because "C:" without it means
// the current folder of that drive. With no separator the folder is empty, or just the drive when
// a colon is there.
TEST(WindowsText, PathsSplitIntoFolderAndName) {
    struct Case {
        std::string path, folder, name;
    };
    const Case cases[] = {
        {"C:\\web\\caf\xC3\xA9_qLp.php", "C:\\web", "caf\xC3\xA9_qLp.php"},
        {"\xD0\x9F\xD1\x80\xD0\xB8_qLp.php", "", "\xD0\x9F\xD1\x80\xD0\xB8_qLp.php"},
        {"\xE6\x97\xA5/\xF0\x9F\x99\x82.php", "\xE6\x97\xA5", "\xF0\x9F\x99\x82.php"},
        {"C:\\site.php", "C:\\", "site.php"},
        {"C:site.php", "C:", "site.php"},
    };
    for (const Case& c : cases) {
        const platform::PathParts parts = platform::SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

class FolderTextTest : public ::testing::Test {
  protected:
    TempFolder dir;
};

TEST_F(FolderTextTest, FullPathWithoutTrailingBackslashButAtADriveRoot) {
    ASSERT_TRUE(MakeFolder(dir / "site"));
    std::string slashed = dir / "site";
    // Spells the same folder with forward slashes, which must come back as backslashes.
    for (char& c : slashed) {
        if (c == '\\')
            c = '/';
    }
    const std::pair<std::string, std::string> cases[] = {
        {dir / "site", dir / "site"},
        {dir / "site\\", dir / "site"},
        {dir / "site\\\\", dir / "site"},
        {dir / "site\\.\\..\\site", dir / "site"},
        {slashed + "/", dir / "site"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"c:\\", "c:\\"},
        {"C:\\windows\\..", "C:\\"},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(FolderText(path), text) << path;
}

TEST_F(FolderTextTest, NamesOutsideTheCodePageAndFoldersBeyondMaxPath) {
    std::string deep = dir.path();
    for (const auto& [utf8, wide] : kNames) {
        // MakeFolder creates one level at a time, so a name with a backslash in it would lack its
        // parent.
        if (utf8.empty() || utf8.find('\\') != std::string::npos)
            continue;
        deep += "\\" + utf8 + std::string(60, 'd');
        ASSERT_TRUE(MakeFolder(deep)) << deep;
        EXPECT_EQ(FolderText(deep), deep);
        EXPECT_EQ(FolderText(deep + "\\.\\"), deep);
    }
    // The four names used add 4 × 61 + 42 = 286 bytes to the temporary folder's path. In UTF-16
    // units they still add 277, so the wide path is beyond MAX_PATH (260) as well.
    ASSERT_GT(deep.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_EQ(FolderText(deep + "\\missing"), "");
}

// A trailing backslash does not make a file pass for a folder.
TEST_F(FolderTextTest, EmptyForAnythingButAnExistingFolder) {
    ASSERT_TRUE(PutFile(dir / "file.php", "x"));
    for (const std::string& path :
         {std::string(), dir / "missing", dir / "file.php", dir / "file.php\\"}) {
        EXPECT_EQ(FolderText(path), "") << path;
    }
}

TEST_F(FolderTextTest, RelativeFoldersAreTakenFromTheCurrentFolder) {
    ASSERT_TRUE(MakeFolder(dir / "site"));
    char previous[MAX_PATH + 1];
    ASSERT_NE(::GetCurrentDirectoryA(sizeof previous, previous), 0u);
    // The fixture's folder becomes current, so it has to be left again before the fixture's
    // destructor removes it.
    ASSERT_TRUE(::SetCurrentDirectoryA(dir.path().c_str()));
    EXPECT_EQ(FolderText("site"), dir / "site");
    EXPECT_EQ(FolderText("."), dir.path());
    EXPECT_EQ(FolderText("site\\.."), dir.path());
    ::SetCurrentDirectoryA(previous);
}

// Climbing stops at the root, so three ".." from C:\web give C:\. A path starting with one
// backslash keeps only the base's root, which is the drive or the server and share. A drive
// without a backslash joins the base if the letters match in either case, and the base's spelling
// wins. Unlike SystemPath, a trailing separator is dropped.
TEST(WindowsText, AbsolutePathsAgainstABase) {
    struct Case {
        std::string path, base, absolute;
    };
    const Case cases[] = {
        {"index.php", "C:\\web", "C:\\web\\index.php"},
        {"admin/start.php", "C:\\web", "C:\\web\\admin\\start.php"},
        {".\\admin\\..\\index.php", "C:\\web", "C:\\web\\index.php"},
        {"admin\\", "C:\\web", "C:\\web\\admin"},
        {"..\\..\\..", "C:\\web", "C:\\"},
        {"index.php", "C:\\", "C:\\index.php"},
        {"D:\\site\\index.php", "C:\\web", "D:\\site\\index.php"},
        {"D:/site/./index.php", "C:\\web", "D:\\site\\index.php"},
        {"\\top.php", "C:\\web", "C:\\top.php"},
        {"C:index.php", "C:\\web", "C:\\web\\index.php"},
        {"c:index.php", "C:\\web", "C:\\web\\index.php"},
        {"\\top.php", "\\\\server\\share\\web", "\\\\server\\share\\top.php"},
        {"page.php", "\\\\server\\share\\web", "\\\\server\\share\\web\\page.php"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsolutePath(c.path, c.base), c.absolute) << c.path << " against " << c.base;
    }
}

}  // namespace
}  // namespace quillpack::wintest
