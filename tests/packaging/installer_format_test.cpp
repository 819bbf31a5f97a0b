/*
 * Pins down the text of the installer script byte by byte: how values are quoted, the header, the
 * code block, and the lines that carry the files as Base64. Compile writes a project from a
 * temporary folder in a chosen listing order and returns the script as read from disk, which the
 * tests compare with exact lines and offsets. Several tests also hand the text to PHP, which has
 * to read the same names, contents and variables back, so the php command must be available.
 */
#include "packaging/installer_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

using test::Hex;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// Gives one part more than there are line ends, so text that ends in CR LF has an empty last part:
// "a\r\n" becomes "a" and "". A lone "\n" stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            return lines;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
}

TEST(QuotedForm, EscapesBackslashAndQuoteOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"it's.txt", "it\\'s.txt"},
        {"site\\", "site\\\\"},
        {"\\'", "\\\\\\'"},
        {"$name {$x} \"q\"", "$name {$x} \"q\""},
        {"two\r\nlines", "two\r\nlines"},
    };
    for (const auto& [value, quoted] : cases)
        EXPECT_EQ(QuotedForm(value), quoted) << value;
}

// PHP itself reads every quoted value back unchanged, whatever bytes it holds.
TEST(QuotedForm, PhpReadsTheValueBack) {
    TempDir dir;
    const std::string values[] = {"it's.txt",         "end\\",     "\\'\\\\''", "$HOME ${x}",
                                  "caf\xE9 \xFF\x01", "a\r\nb\nc", "?>"};
    std::string script = "<?php\r\n";
    for (const std::string& value : values) {
        // Printed as hex, so line ends and bytes beyond ASCII inside a value cannot blur the
        // comparison.
        script += "echo bin2hex('" + QuotedForm(value) + "'), \"\\n\";\r\n";
    }
    WriteFile(dir / "values.php", script);
    std::string expected;
    for (const std::string& value : values)
        expected += Hex(value) + "\n";
    EXPECT_EQ(RunCommand("php " + ShellQuote(dir / "values.php")), expected);
}

TEST(ScriptHeader, FiveLinesWithTheProductPage) {
    EXPECT_EQ(JoinLines(ScriptHeaderLines()), std::string("<?php\r\n// made by Quillpack\r\n// ") +
                                                  kProductPageAddress +
                                                  "\r\n\r\nerror_reporting(0);\r\n");
}

// The program comes from its PHP source with every marker filled in and the source's own notes
// left out; the two choices of what happens after installing differ in one line alone.
TEST(CodeBlock, EveryMarkerFilledAndTheChoiceInOneLine) {
    const std::vector<std::string>& deleting = CodeBlockLines(AfterInstall::DeleteInstaller);
    const std::vector<std::string>& keeping = CodeBlockLines(AfterInstall::KeepInstaller);
    // The same address, not just equal text: deleting is the default choice, and repeated calls
    // return one and the same list.
    EXPECT_EQ(&CodeBlockLines(), &deleting);
    // The loop below pairs the two lists by index.
    ASSERT_EQ(deleting.size(), keeping.size());
    const std::regex marker("@[A-Z_]+@");
    int productPage = 0;
    std::vector<std::pair<std::string, std::string>> differences;
    for (std::size_t i = 0; i < deleting.size(); ++i) {
        for (const std::string* line : {&deleting[i], &keeping[i]}) {
            EXPECT_FALSE(std::regex_search(*line, marker)) << *line;
            // Notes in the PHP source start with "#" after any tabs. A line that is empty or all
            // tabs gives npos and is fine.
            const std::size_t text = line->find_first_not_of('\t');
            EXPECT_FALSE(text != std::string::npos && (*line)[text] == '#') << *line;
        }
        productPage += deleting[i].find(kProductPageAddress) != std::string::npos;
        if (deleting[i] != keeping[i])
            differences.emplace_back(deleting[i], keeping[i]);
    }
    EXPECT_EQ(productPage, 1);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"$AFTER_INSTALL = 'delete';", "$AFTER_INSTALL = 'keep';"}};
    EXPECT_EQ(differences, expected);
    EXPECT_EQ(deleting.front(), "$images = array();");
    EXPECT_EQ(deleting.back(), "?>");
}

class InstallerTextTest : public ::testing::Test {
  protected:
    TempDir dir;
    platform::NativeFileSystem native;
    test::CompileFixture fixture;

    // order ranks the names as a folder listing returns them, so the sequence of entries does not
    // depend on the disk. A failed compile is reported but does not stop the test.
    std::string Compile(const std::string& name, const std::string& index,
                        std::map<std::string, int> order = {}) {
        test::OrderedFileSystem fs(native, std::move(order));
        const CompileResult result = fixture.Run(fs, dir.str(), name, index);
        EXPECT_EQ(result.outcome, CompileOutcome::Written) << result.message;
        return ReadFile(result.outputPath);
    }
};

TEST_F(InstallerTextTest, WorkedExampleLineByLine) {
    WriteFile(dir / "data/notes.txt", test::RandomBytes(100, 1));
    WriteFile(dir / "index.php", test::RandomBytes(1000, 2));
    const std::string text =
        Compile("guestbook", dir / "index.php", {{"data", 0}, {"index.php", 1}});
    EXPECT_EQ(text, fixture.script.Text());

    // A full line holds 57 bytes as 76 characters. The 100 bytes of notes.txt make one such line
    // and 43 bytes more, which take 15 groups or 60 characters. The 1000 bytes of index.php make
    // 17 full lines, 8 to 24, and 31 bytes more, which take 11 groups or 44 characters.
    const std::vector<std::string> lines = SplitCrLf(text);
    ASSERT_GT(lines.size(), 28u);
    EXPECT_EQ(lines[0], "<?php");
    EXPECT_EQ(lines[4], "error_reporting(0);");
    EXPECT_EQ(lines[5], "");
    const std::string head1 = "$files['data/notes.txt'] = '";
    EXPECT_EQ(lines[6].substr(0, head1.size()), head1);
    EXPECT_EQ(lines[6].size(), head1.size() + 76);
    EXPECT_EQ(lines[7].size(), 60u + 2);
    EXPECT_EQ(lines[7].substr(60), "';");
    const std::string head2 = "$files['index.php'] = '";
    EXPECT_EQ(lines[8].substr(0, head2.size()), head2);
    EXPECT_EQ(lines[8].size(), head2.size() + 76);
    for (int line = 9; line <= 24; ++line)
        EXPECT_EQ(lines[line].size(), 76u) << line;
    EXPECT_EQ(lines[25].size(), 44u + 2);
    EXPECT_EQ(lines[25].substr(44), "';");
    EXPECT_EQ(lines[26], "$PROJ_NAME = 'guestbook';");
    EXPECT_EQ(lines[27], "$PROJ_INDEX = 'index.php';");

    // The code block follows the first-file line directly and ends the file.
    const std::size_t codeAt = text.find("$PROJ_INDEX = 'index.php';\r\n") + 28;
    EXPECT_EQ(text.substr(codeAt), fixture.codeBlock);
    ASSERT_FALSE(CodeBlockLines().empty());
    EXPECT_EQ(lines[28], "$images = array();");
    EXPECT_EQ(lines[lines.size() - 2], "?>");
    EXPECT_EQ(lines.back(), "");
}

TEST_F(InstallerTextTest, EmptyProject) {
    fixture.codeBlock.clear();
    // The folder is empty and the index file was never written, yet the compile succeeds and still
    // names it.
    const std::string text = Compile("empty", dir / "index.php");
    EXPECT_EQ(text, JoinLines(ScriptHeaderLines()) +
                        "\r\n$PROJ_NAME = 'empty';\r\n$PROJ_INDEX = 'index.php';\r\n");
}

TEST_F(InstallerTextTest, EntryLayoutBySize) {
    fixture.codeBlock.clear();
    WriteFile(dir / "zero", "");
    WriteFile(dir / "line", std::string(57, 'a'));
    WriteFile(dir / "block", std::string(2736, 'b'));
    const std::string text =
        Compile("sizes", dir / "zero", {{"zero", 0}, {"line", 1}, {"block", 2}});
    EXPECT_NE(text.find("\r\n$files['zero'] = '';\r\n"), std::string::npos);
    std::string aaa;
    // Three "a" bytes encode to "YWFh", so 57 of them make 19 groups, exactly one full line with
    // no line end before the closing quote.
    for (int group = 0; group < 19; ++group)
        aaa += "YWFh";
    EXPECT_NE(text.find("\r\n$files['line'] = '" + aaa + "';\r\n"), std::string::npos);
    // A whole block ends with its line end, so the closing quote starts the next line.
    const std::size_t block = text.find("$files['block'] = '");
    // 2736 bytes are 48 lines of 57, and 48 * (76 + 2) = 3744 characters. The 19 before them are
    // the entry's head up to and including its opening quote.
    EXPECT_EQ(text.substr(block + 19 + 3744, 4), "';\r\n");
    EXPECT_EQ(text.substr(block + 19 + 3742, 2), "\r\n");
}

// The data part, read by PHP: names, contents and both project variables come back as given.
TEST_F(InstallerTextTest, PhpReadsNamesContentsAndProjectVariables) {
    // With the code block cleared, including the script below sets the variables and does nothing
    // else.
    fixture.codeBlock.clear();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"it's.txt", "quote"},
        {"back\\slash.php", "backslash stays a name character"},
        {"amp&<lt>.html", test::RandomBytes(5000, 3)},
        {"caf\xE9/$var.php", test::RandomBytes(2736 * 2, 4)},
    };
    std::map<std::string, int> order;
    for (const auto& [name, bytes] : files) {
        WriteFile(dir / name, bytes);
        // The rank belongs to the top name, here the folder of the last file. The right side is
        // evaluated first in C++17, so the ranks run from 0 to 3.
        order[name.substr(0, name.find('/'))] = static_cast<int>(order.size());
    }
    // The final backslash would escape the closing quote if it were written as it is.
    const std::string name = " it's $site\\";
    Compile(name, dir / "caf\xE9/$var.php", order);
    const std::string script = dir / (name + "_qLp.php");
    ASSERT_TRUE(std::filesystem::exists(script));

    int status = -1;
    RunCommand("php -l " + ShellQuote(script) + " >/dev/null", &status);
    EXPECT_EQ(status, 0);
    // base64_decode skips the line ends inside the values. The PHP code stands in single quotes,
    // so the shell leaves its "$" names alone, and foreach returns the entries in the order the
    // script set them.
    const std::string dump = RunCommand(
        "php -r 'include $argv[1]; foreach ($files as $k => $v) echo bin2hex($k), \" \", "
        "bin2hex(base64_decode($v)), \"\\n\"; echo bin2hex($PROJ_NAME), \"\\n\", "
        "bin2hex($PROJ_INDEX), \"\\n\";' " +
        ShellQuote(script));
    std::string expected;
    for (const auto& [file, bytes] : files)
        expected += Hex(file) + " " + Hex(bytes) + "\n";
    expected += Hex(name) + "\n" + Hex("caf\xE9/$var.php") + "\n";
    EXPECT_EQ(dump, expected);
}

}  // namespace
}  // namespace quillpack::packaging
