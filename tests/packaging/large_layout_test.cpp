/*
 * Pins the texts an installer script is made of: checksums, the quoted line for an entry, the
 * script's opening, and the PHP program lines in between. The expected values are literal strings,
 * so a changed byte shows up as a changed string. The later tests go one level deeper, to how
 * program lines are derived from PHP source: notes dropped, markers replaced, shared parts taken
 * in. They apply the same rules to the ordinary, stepped and compressed programs. The tests share
 * no state and can run in any order.
 */
#include "packaging/large_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "packaging/compressed_program.h"
#include "packaging/crc32.h"
#include "packaging/memory_estimate.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {
namespace {

TEST(Crc32, MatchesTheCheckValueWholeAndInPieces) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc32(0, text.data(), text.size()), 0xCBF43926u);
    std::uint32_t crc = 0;
    // Each result goes back in as the next start value, so nine one-byte calls must end where the
    // single nine-byte call did.
    for (char c : text)
        crc = Crc32(crc, &c, 1);
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
}

TEST(LargeEntryLine, QuotesTheNameAndGivesSizeAndChecksum) {
    struct Case {
        std::string name;
        std::uint64_t size;
        std::uint32_t crc;
        std::string line;
    };
    // The name becomes a PHP single-quoted string, so apostrophe and backslash each gain a
    // backslash. The checksum is padded to eight hex digits, as 0 shows, and 3221225472 is beyond
    // a signed 32-bit size.
    const Case cases[] = {
        {"index.php", 17, 0x79d265d3, "'index.php' 17 79d265d3"},
        {"it's\\odd name", 0, 0, "'it\\'s\\\\odd name' 0 00000000"},
        {"big.bin", 3221225472ull, 0xffffffff, "'big.bin' 3221225472 ffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LargeEntryLine(c.name, c.size, c.crc), c.line);
}

TEST(LargeScriptStart, ProgramBeforeTheDataAndNothingParsedAfterIt) {
    const std::string start = LargeScriptStart("<?php\r\n", "Tom's", "sub/start.php", "echo 1;\r\n",
                                               AfterInstall::KeepInstaller);
    // PHP stops parsing at __halt_compiler, so it has to come after the program and be the last
    // line before the data.
    EXPECT_EQ(start,
              "<?php\r\n$PROJ_NAME = 'Tom\\'s';\r\n$PROJ_INDEX = 'sub/start.php';\r\n"
              "$AFTER_INSTALL = 'keep';\r\necho 1;\r\n__halt_compiler();\r\n");
}

TEST(LargeProgram, CarriesThePicturesAndNoPlaceholder) {
    const std::vector<std::string>& lines = LargeProgramLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "$images = array();");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("@PRODUCT_PAGE@"), std::string::npos);
        EXPECT_EQ(line.find("@IMAGES@"), std::string::npos);
    }
}

// One rule for every source: its opening line and its notes stay home, its lines ship.
TEST(ProgramSource, LeavesOutTheOpeningAndEveryNote) {
    // Only a line that starts with a note, after tabs, is dropped. A note behind code, a # inside
    // a string, a blank line and a block comment stay. Both line endings are accepted, and the
    // last line needs none.
    EXPECT_EQ(ProgramSourceLines("<?php\r\n# a note\r\n\t// another\r\necho 1; // kept\r\n\r\n"
                                 "\t$a = '#';\n/*@MARK@*/"),
              (std::vector<std::string>{"echo 1; // kept", "", "\t$a = '#';", "/*@MARK@*/"}));
    std::string line = "@A@ and @A@, not @B@";
    // The replacement contains the marker itself, so the search must go on behind the inserted
    // text. Two markers were there, so the count is 2, not 4.
    EXPECT_EQ(ReplaceMarker(line, "@A@", "@A@@A@"), 2u);
    EXPECT_EQ(line, "@A@@A@ and @A@@A@, not @B@");
    const auto isNote = [](const std::string& programLine) {
        // For an empty or all-tab line find_first_not_of gives npos, and substr would throw. The
        // minimum turns that into the line's size and so an empty text.
        const std::string_view text =
            std::string_view(programLine)
                .substr(std::min(programLine.size(), programLine.find_first_not_of('\t')));
        return text.starts_with('#') || text.starts_with("//");
    };
    // With the protection on, the gate prefix comes off first and the note rule applies to what is
    // left: the first line vanishes, the second ships.
    EXPECT_EQ(ProgramSourceLines("<?php\n#+gate // the gate's note\n#+gate $b = 1;\n",
                                 {Protection::Password}),
              (std::vector<std::string>{"$b = 1;"}));
    for (const Protection protection : {Protection::None, Protection::Password}) {
        for (const std::vector<std::string>* program :
             {&CodeBlockLines(AfterInstall::DeleteInstaller, protection),
              &CodeBlockLines(AfterInstall::KeepInstaller, protection),
              &LargeProgramLines(protection),
              &CompressedCodeBlockLines(AfterInstall::DeleteInstaller, protection),
              &CompressedLargeProgramLines(protection)}) {
            EXPECT_EQ(std::count_if(program->begin(), program->end(), isNote), 0);
        }
    }
}

// Both programs take in the parts of common.php by one routine, where their markers stand and
// as indented as the part; a part that common.php lacks is the build's fault.
TEST(ProgramSource, TakesCommonPartsInWhereTheirMarkersStand) {
    const std::vector<std::string> lines = AssembledProgramLines(
        "<?php\n$x = '@AFTER_INSTALL@';\n/*@COMMON request@*/\n\t/*@COMMON closing@*/\n", {},
        AfterInstall::KeepInstaller);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "$x = 'keep';");
    EXPECT_EQ(lines[1], "function IsGetRequest() {");
    EXPECT_TRUE(lines.back().starts_with("\techo \"\\nDone. Now redirecting to "));
    EXPECT_THROW(AssembledProgramLines("<?php\n/*@COMMON nothing@*/\n", {}), std::logic_error);
    // The closing texts are one in both programs.
    const auto closing = [](const std::vector<std::string>& program) {
        // Takes the lines from the first $closing assignment through the redirect line. Without a
        // redirect line it stops at the end rather than one past it.
        auto from = std::find_if(program.begin(), program.end(), [](const std::string& line) {
            return line.starts_with("\tif ($replaced) { $closing = ");
        });
        auto to = std::find_if(from, program.end(), [](const std::string& line) {
            return line.starts_with("\techo \"\\nDone. Now redirecting to ");
        });
        return std::vector<std::string>(from, to == program.end() ? to : to + 1);
    };
    const std::vector<std::string> ordinary = closing(CodeBlockLines());
    // Guards the next comparison, which two empty extracts would also pass.
    EXPECT_EQ(ordinary.size(), 5u);
    EXPECT_EQ(closing(LargeProgramLines()), ordinary);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ordinary.back()), 1);
}

}  // namespace
}  // namespace quillpack::packaging
