#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "windows_test_support.h"

namespace quillpack::wintest {
namespace {

using platform::AbsolutePath;
using platform::FolderText;
using platform::NativeToUtf8;
using platform::Utf8ToNative;

// The tests below spell bytes of code page 1252; scripts/test-windows.sh runs Wine with it.
void RequireCodePage1252() {
    ASSERT_EQ(::GetACP(), 1252u) << "Wine's ANSI code page";
}

TEST(WindowsText, AnsiBytesBecomeUtf8) {
    RequireCodePage1252();
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"index.php", "index.php"},
        {"caf\xE9.php", "caf\xC3\xA9.php"},
        {"\x80 \xFF", "\xE2\x82\xAC \xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [native, utf8] : cases)
        EXPECT_EQ(NativeToUtf8(native), utf8) << native;
}

TEST(WindowsText, Utf8BecomesAnsiAndWhatTheCodePageLacksAQuestionMark) {
    RequireCodePage1252();
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"caf\xC3\xA9.php", "caf\xE9.php"},
        {"\xE2\x82\xAC", "\x80"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "?\xF3"
         "d?"},             // no best fit: the L with stroke is no L
        {"\xC4\x81", "?"},  // a with macron, best fit would say a
        {"\xE4\xB8\xAD", "?"},
        {"bad\xFF", "bad?"},
    };
    for (const auto& [utf8, native] : cases)
        EXPECT_EQ(Utf8ToNative(utf8), native) << utf8;

    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        const std::string native(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToNative(NativeToUtf8(native)), native) << byte;
    }
}

class FolderTextTest : public ::testing::Test {
  protected:
    TempFolder dir;
};

TEST_F(FolderTextTest, FullPathWithoutTrailingBackslashButAtADriveRoot) {
    ASSERT_TRUE(MakeFolder(dir / "site"));
    std::string slashed = dir / "site";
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
    ASSERT_TRUE(::SetCurrentDirectoryA(dir.path().c_str()));
    EXPECT_EQ(FolderText("site"), dir / "site");
    EXPECT_EQ(FolderText("."), dir.path());
    EXPECT_EQ(FolderText("site\\.."), dir.path());
    ::SetCurrentDirectoryA(previous);
}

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
