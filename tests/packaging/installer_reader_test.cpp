/*
 * Packs small projects with a real compile run, reads the resulting PHP installer back, and checks
 * names, bytes and error reports. Pack turns the files in the temporary folder into a script held
 * as a string; ReadAllEntries feeds such a string to an InstallerReader and collects what it
 * yields. The damage test alters a fresh copy of one good script per case and compares the error's
 * text and line. Its offsets count single characters of the script's layout, so a change to that
 * layout moves them.
 */
#include "packaging/installer_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

using test::RandomBytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Serves a script from memory, so a damaged copy can be read without writing a file. A read at the
// end of the text returns 0.
class StringSource final : public ByteSource {
  public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    std::size_t Read(void* buffer, std::size_t n) override {
        const std::size_t taken = std::min(n, text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, taken);
        at_ += taken;
        return taken;
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

struct ReadBack {
    std::vector<std::pair<std::string, std::string>> entries;  // name, bytes
    std::string projectName;
    std::string firstFile;
};

// Drains each entry before asking for the next, and takes the project name and first file after
// the last one. An InstallerFormatError passes through to the caller, which the damage test relies
// on.
ReadBack ReadAllEntries(const std::string& script) {
    StringSource source(script);
    InstallerReader reader(source);
    ReadBack back;
    while (reader.NextEntry()) {
        std::string bytes;
        // An empty piece ends the entry, so a file of 0 bytes adds no text and still gets its
        // place in the list.
        for (std::string_view piece; !(piece = reader.ReadPiece()).empty();)
            bytes += piece;
        EXPECT_EQ(reader.EntrySize(), bytes.size());
        back.entries.emplace_back(reader.EntryName(), std::move(bytes));
    }
    back.projectName = reader.ProjectName();
    back.firstFile = reader.FirstFile();
    return back;
}

class InstallerReaderTest : public ::testing::Test {
  protected:
    TempDir dir;
    platform::NativeFileSystem native;

    // Deletes the script after reading it, so the folder holds just the project's files again. The
    // outcome is checked with EXPECT because ASSERT returns without a value and does not compile
    // in a function that returns a string.
    std::string Pack(const std::string& name = "site") {
        test::CompileFixture fixture;
        CompileInputs inputs;
        inputs.projectDir = dir.str();
        inputs.projectName = name;
        inputs.indexFile = dir / "index.php";
        inputs.order = EntryOrder::ByName;
        EXPECT_EQ(fixture.Run(native, inputs).outcome, CompileOutcome::Written);
        const std::string script = ReadFile(dir / (name + "_qLp.php"));
        std::filesystem::remove(dir / (name + "_qLp.php"));
        return script;
    }
};

// Every size at a rule of the line layout, a name of each awkward kind, and an entry larger
// than the reader's buffers.
TEST_F(InstallerReaderTest, ReadsBackEveryEntryAsThePackerWroteIt) {
    std::map<std::string, std::string> files;
    unsigned seed = 1;
    // 57 bytes make one line of 76 characters and 2736 bytes make 48 such lines, so the sizes fall
    // on and beside one line, two lines (114) and a full block. 2793 is a block and one line, 5472
    // two blocks.
    for (std::size_t size : {0, 1, 2, 3, 56, 57, 58, 113, 114, 2735, 2736, 2737, 2793, 5472})
        files["sizes/" + std::to_string(size) + ".bin"] = RandomBytes(size, seed++);
    files["big.bin"] = RandomBytes((3 << 20) + 7, seed++);
    files["it's \\ here.php"] = "<?php echo 'q';";
    files["line\nbreak\r.txt"] = "x";
    files["$dollar/\xe4.txt"] = "umlaut";
    files["index.php"] = "<?php";
    for (const auto& [name, bytes] : files)
        WriteFile(dir / name, bytes);

    const ReadBack back = ReadAllEntries(Pack(" my 'site' \\"));
    // Fatal, because the loop below advances expected once per entry and would run past the map's
    // end if too many came back.
    ASSERT_EQ(back.entries.size(), files.size());
    auto expected = files.begin();
    for (const auto& [name, bytes] : back.entries) {
        EXPECT_EQ(name, expected->first);
        EXPECT_TRUE(bytes == expected->second) << name;
        ++expected;
    }
    EXPECT_EQ(back.projectName, " my 'site' \\");
    EXPECT_EQ(back.firstFile, "index.php");
}

TEST_F(InstallerReaderTest, AnEmptyProjectHasNoEntries) {
    const ReadBack back = ReadAllEntries(Pack());
    EXPECT_TRUE(back.entries.empty());
    EXPECT_EQ(back.projectName, "site");
}

std::size_t LineAt(const std::string& text, std::size_t at) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

// Damaged copies: each case changes the script at one place and names the fault expected
// there.
TEST_F(InstallerReaderTest, DamageIsReportedWithItsLine) {
    WriteFile(dir / "a.txt", RandomBytes(114, 1));       // two whole lines
    WriteFile(dir / "block.bin", RandomBytes(2736, 2));  // ends with a line end
    WriteFile(dir / "index.php", "x");                   // "eA=="
    const std::string script = Pack();
    // 19 is the length of the searched text, so this is the first Base64 character of a.txt. The
    // cases count back from it: 6 to the quote closing the name, 11 to the name's first letter, 19
    // to the dollar sign.
    const std::size_t a = script.find("$files['a.txt'] = '") + 19;
    const std::size_t block = script.find("$files['block.bin'] = '") + 23;
    const std::size_t index = script.find("$files['index.php'] = '") + 23;
    const std::size_t blockEnd = script.find("';", block);
    const std::size_t code = script.find("\r\n", script.find("$PROJ_INDEX")) + 2;
    ASSERT_EQ(script.substr(index, 4), "eA==");

    struct Case {
        const char* what;
        std::function<std::size_t(std::string&)> damage;  // returns where the fault lies
        const char* problem;
    };
    const Case cases[] = {
        {"a byte flipped into a character outside the alphabet",
         [&](std::string& s) {
             // A full line takes 78 characters with its CR LF, so this is the third character of
             // the second line.
             s[a + 80] = '*';
             return a + 80;
         },
         "'*' in the Base64 text"},
        {"a line shortened",
         [&](std::string& s) {
             s.erase(a + 10, 1);
             return a;
         },
         "a Base64 line of 75 characters"},
        {"a line lengthened",
         [&](std::string& s) {
             s.insert(a + 10, "A");
             return a;
         },
         "longer than 76 characters"},
        {"an entry cut off with the rest of the script",
         [&](std::string& s) {
             s.resize(block + 200);
             return block + 199;
         },
         "ends inside the entry for \"block.bin\""},
        {"the line end after a full block taken away",
         [&](std::string& s) {
             // A full block ends with CR LF before the closing quote. Once that is gone, the last
             // Base64 character is the one at blockEnd - 3.
             s.erase(blockEnd - 2, 2);
             return blockEnd - 3;
         },
         "no line end after the last Base64 line"},
        {"a line end added after a short last line",
         [&](std::string& s) {
             s.insert(s.find("';", a), "\r\n");
             // Searched again after the insertion, so the offset is that of the closing quote on
             // the new line, one below the last Base64 line.
             return s.find("';", a);
         },
         "a line end after the last Base64 line"},
        {"LF alone between two lines",
         [&](std::string& s) {
             s.erase(a + 76, 1);
             return a + 76;
         },
         "LF alone"},
        {"bits set before the pads",
         [&](std::string& s) {
             // Two characters carry 12 bits for the single byte of "x", so the last four have to
             // be 0. A stands for 0 and B for 1, which sets the lowest of them.
             s[index + 1] = 'B';
             return index;
         },
         "bits set before the pads"},
        {"a pad after one character",
         [&](std::string& s) {
             s[index + 1] = '=';
             return index;
         },
         "a pad character"},
        {"text after the pads",
         [&](std::string& s) {
             s.insert(index + 4, "AAAA");
             return index;
         },
         "goes on after its pads"},
        {"a backslash that escapes nothing",
         [&](std::string& s) {
             s.insert(a - 6, "\\q");
             return a;
         },
         "a backslash before 'q'"},
        {"a name leading outside",
         [&](std::string& s) {
             s.insert(a - 11, "../");
             return a;
         },
         "leads outside the project"},
        {"the statement's end missing",
         [&](std::string& s) {
             s.erase(index + 5, 1);
             return index;
         },
         "expected \";\""},
        {"the program missing",
         [&](std::string& s) {
             s.resize(code);
             return code;
         },
         "where its program should begin"},
        {"not a script at all",
         [&](std::string& s) {
             s = "hello\r\n";
             return 0;
         },
         "does not begin with \"<?php\""},
        {"a PHP file of another kind",
         [&](std::string& s) {
             s = "<?php\r\n// x\r\n\r\necho 1;\r\n?>\r\n";
             // 7 + 6 + 2 characters come before "echo", so this offset begins the fourth line.
             return 15;
         },
         "the header's fourth line is not empty"},
        {"an unknown piece",
         [&](std::string& s) {
             s.insert(a - 19, "$x = 1;\r\n");
             return a - 19;
         },
         "neither a file entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = script;
        // The offset refers to the text after the change, so the expected line is counted in the
        // damaged copy and not in the script.
        const std::size_t at = c.damage(damaged);
        try {
            ReadAllEntries(damaged);
            ADD_FAILURE() << "read without complaint";
        } catch (const InstallerFormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
            EXPECT_EQ(error.line(), LineAt(damaged, at)) << error.what();
        }
    }
    // The undamaged script reads without complaint.
    EXPECT_EQ(ReadAllEntries(script).entries.size(), 3u);
}

}  // namespace
}  // namespace quillpack::packaging
