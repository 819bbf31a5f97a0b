/*
 * Runs the command line program to pack small folders and then checks what --list and --verify
 * print, on both streams and as exit status. The cases share one scheme: status 0 when everything
 * agrees, 1 when a readable installer differs from the folder or from the expected program, 2 when
 * the script is refused or the arguments are wrong. Each fixture fills a project folder in SetUp
 * and packs into a separate folder, so that the installers do not mix with the project. Damage is
 * done to the text by offsets found through landmarks in it, so the tests depend on the exact
 * layout of the script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "cli/cli_fixture.h"

namespace quillpack {
namespace {

namespace fsys = std::filesystem;
using test::CliTest;
using test::Outcome;
using test::RandomBytes;
using test::ReadFile;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// An awkward tree: names with a quote, a backslash, a line break and bytes beyond ASCII,
// an empty file, a full block and one byte past it, and a folder of its own.
class InspectTest : public CliTest {
  protected:
    // Must stay declared before `installer`, whose initializer uses it: members are initialized in
    // the order of their declaration.
    TempDir out;
    std::string installer = out / "it's \\ mine_qLp.php";

    void SetUp() override {
        // 16 bytes long. The tests on differing files count their offsets in this text.
        WriteFile(dir / "index.php", "<?php echo 'hi';");
        WriteFile(dir / "it's.php", "q");
        WriteFile(dir / "back\\slash.txt", "b");
        WriteFile(dir / "line\nbreak.txt", "n");
        // The hex escape ends at the "r", which is no hex digit. Were the next letter one of a to
        // f, it would be taken into the escape.
        WriteFile(dir / "\xc3\xa4rger/empty.txt", "");
        // A Base64 line of 76 characters holds 57 bytes, and 2736 is 48 * 57, so the text ends
        // exactly at the end of a full line. The next file has one byte more, which needs a 49th
        // line of four characters.
        WriteFile(dir / "img/block.bin", RandomBytes(2736, 1));
        WriteFile(dir / "img/logo.gif", RandomBytes(2737, 2));
        const Outcome run =
            Cli(Dir() + " --name \"it's \\\\ mine\" --first-file index.php --sorted" +
                " --output " + ShellQuote(out.str()));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
        // installer.
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // The path holds a quote, a space and a backslash, so it must be quoted before it goes into a
    // command line.
    std::string Installer() const { return ShellQuote(installer); }
    // A copy of the installer (or of `from`) changed by `damage`.
    std::string Damaged(const std::function<void(std::string&)>& damage,
                        const std::string& from = {}) {
        // The text is read afresh on each call, so damages do not add up and offsets taken from
        // the undamaged installer stay right.
        std::string text = ReadFile(from.empty() ? installer : from);
        damage(text);
        // Every call writes to this same path. A returned copy is therefore good only until the
        // next call and must be used before it.
        const std::string path = out / "damaged_qLp.php";
        WriteFile(path, text);
        // Already quoted for the shell. A test that needs the plain path, to read the copy back,
        // builds it from `out` again.
        return ShellQuote(path);
    }
};

TEST_F(InspectTest, ListsEachEntryThenTheProjectVariables) {
    const Outcome run = Cli("--list " + Installer());
    EXPECT_EQ(run.status, 0) << run.err;
    // The rows follow byte order, so the name that begins with 0xC3 comes after all the ASCII
    // ones, and index.php stands in its sorted place although it is the first file. The name with
    // a line break is quoted and escaped, which keeps it to one row; the one with a backslash is
    // printed as it is.
    EXPECT_EQ(run.out,
              "           1  back\\slash.txt\n"
              "        2736  img/block.bin\n"
              "        2737  img/logo.gif\n"
              "          16  index.php\n"
              "           1  it's.php\n"
              "           1  \"line\\nbreak.txt\"\n"
              "           0  \xc3\xa4rger/empty.txt\n"
              "Project name: it's \\ mine\n"
              "First file: index.php\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(InspectTest, VerifiesAgainstTheFolder) {
    // Without a folder there is nothing to compare the contents with, so the output says what this
    // check cannot find.
    const Outcome alone = Cli("--verify " + Installer());
    EXPECT_EQ(alone.status, 0) << alone.err;
    const std::string program =
        "Program: as this version writes it, untranslated, deleting the installer\n";
    EXPECT_EQ(alone.out,
              program + "7 file(s) decoded; the installer is laid out as Quillpack writes it\n" +
                  "This layout holds no sizes or checksums: give the project folder as PROJECT_DIR "
                  "to find damage that keeps its Base64 text well formed\n");
    const Outcome with = Cli("--verify " + Installer() + " " + Dir());
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, program + "All 7 file(s) agree\n");

    // The installer inside its own project folder is not part of the project.
    fsys::copy_file(installer, dir / "site_qLp.php");
    // Were the copy counted as a project file, it would be reported as missing in the installer
    // and the status would be 1.
    EXPECT_EQ(Cli("--verify " + ShellQuote(dir / "site_qLp.php") + " " + Dir()).status, 0);
}

TEST_F(InspectTest, ReportsFilesChangedAddedOrRemovedAfterPacking) {
    // Same length as before, with "o" for "i". Offsets count from 0: "<?php " takes 0 to 5, "echo
    // " 6 to 10, the quote 11 and "h" 12, so the first differing byte is 13.
    WriteFile(dir / "index.php", "<?php echo 'ho';");
    WriteFile(dir / "img/new.gif", "n");
    // Must not show up in the report, because the first run passes --exclude-vcs.
    WriteFile(dir / ".git/HEAD", "h");
    fsys::remove(dir / "it's.php");
    const Outcome run = Cli("--verify " + Installer() + " " + Dir() + " --exclude-vcs");
    EXPECT_EQ(run.status, 1) << run.err;
    // Differences in the installer's entries come first, in their order, and files found only in
    // the folder follow. That is why img/new.gif stands last although it sorts before index.php.
    EXPECT_EQ(run.out,
              "index.php: differs from byte 13 on\n"
              "it's.php: missing in the folder\n"
              "img/new.gif: missing in the installer\n"
              "3 difference(s)\n");
    // Longer or shorter, the file differs where the shorter one ends.
    WriteFile(dir / "index.php", "<?php echo 'hi';!");
    // Only the one line is searched for, since the other changes made above are still in the
    // folder and are reported as well. The packed file ends after 16 bytes, so the added 17th is
    // at offset 16.
    EXPECT_NE(
        Cli("--verify " + Installer() + " " + Dir()).out.find("index.php: differs from byte 16 on"),
        std::string::npos);
    WriteFile(dir / "index.php", "<?php");
    // Now the folder's file is the shorter one: its 5 bytes all agree, and the difference begins
    // at offset 5, where it ends.
    EXPECT_NE(
        Cli("--verify " + Installer() + " " + Dir()).out.find("index.php: differs from byte 5 on"),
        std::string::npos);
}

TEST_F(InspectTest, DamagedCopiesAreRefusedWithTheirLine) {
    const std::string text = ReadFile(installer);
    // The landmark is 27 characters long, so `block` is the offset of the first Base64 character
    // of img/block.bin. All damages below are counted from it.
    const std::size_t block = text.find("$files['img/block.bin'] = '") + 27;
    const std::size_t blockLine = 1 + std::count(text.begin(), text.begin() + block, '\n');
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string err;
    };
    // The offsets rest on lines of 76 characters and a CRLF, 78 bytes in all. Offset 80 is the
    // third character of the second line, hence blockLine + 1 and 75 characters left. Offset 1000
    // lies past 12 whole lines (936 bytes), so the text ends in the thirteenth, blockLine + 12.
    const Case cases[] = {
        {"a byte flipped in a literal", [&](std::string& s) { s[block + 5] = '.'; },
         ":" + std::to_string(blockLine) + ": '.' in the Base64 text of \"img/block.bin\"\n"},
        {"a line shortened", [&](std::string& s) { s.erase(block + 80, 1); },
         ":" + std::to_string(blockLine + 1) +
             ": a Base64 line of 75 characters, where the packer writes 76\n"},
        {"an entry cut", [&](std::string& s) { s.resize(block + 1000); },
         ":" + std::to_string(blockLine + 12) +
             ": the script ends inside the entry for \"img/block.bin\"\n"},
        {"not an installer", [&](std::string& s) { s = "<?php phpinfo();\n"; },
         ":1: not an installer script written by Quillpack: it does not begin with \"<?php\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = Damaged(c.damage);
        // Listing reads the entries as strictly as verifying does: both must refuse the copy with
        // the same message.
        for (const std::string& command :
             {"--list " + damaged, "--verify " + damaged + " " + Dir()}) {
            const Outcome run = Cli(command);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "quillpack-cli: " + (out / "damaged_qLp.php") + c.err);
        }
    }

    // A flipped byte that stays in the alphabet decodes; only the folder shows it.
    const std::string flipped =
        Damaged([&](std::string& s) { s[block + 5] = s[block + 5] == 'A' ? 'B' : 'A'; });
    // Character 5 is the second of the second Base64 group. Its upper two bits belong to byte 3
    // and its lower four to byte 4. The text is still valid and this layout has no checksum, so
    // the status is 0 without the folder, and the comparison then names byte 4.
    EXPECT_EQ(Cli("--verify " + flipped).status, 0);
    const Outcome compared = Cli("--verify " + flipped + " " + Dir());
    EXPECT_EQ(compared.status, 1);
    EXPECT_EQ(compared.out, "img/block.bin: differs from byte 4 on\n1 difference(s)\n");
    // A whole entry taken out: the folder has a file the installer lacks.
    const std::string cut = Damaged([&](std::string& s) {
        // Cuts from the CRLF before one entry to the CRLF before the next, so what is left is
        // still well formed. This needs --sorted, which puts index.php right after img/logo.gif.
        const std::size_t begin = s.find("\r\n$files['img/logo.gif']");
        s.erase(begin, s.find("\r\n$files['index.php']") - begin);
    });
    const Outcome lacking = Cli("--verify " + cut + " " + Dir());
    EXPECT_EQ(lacking.status, 1);
    EXPECT_EQ(lacking.out, "img/logo.gif: missing in the installer\n1 difference(s)\n");
}

// The stepped layout in one file and in two, the data cut into volumes or not.
class SteppedInspectTest : public CliTest {
  protected:
    // Pack does not clear this folder. Tests that pack more than once empty it themselves, except
    // where the files left behind are the subject.
    TempDir out;

    void SetUp() override {
        WriteFile(dir / "index.php", "<?php echo 'hi';");
        WriteFile(dir / "it's \\ odd.php", "q");
        WriteFile(dir / "empty.txt", "");
        WriteFile(dir / "img/block.bin", RandomBytes(2736, 1));
        // More than two volumes of 64K can hold, so that the tests can count on a third data file.
        WriteFile(dir / "img/random.bin", RandomBytes(150000, 2));
    }
    // Packs with the options; returns the installer's path.
    std::string Pack(const std::string& options) {
        const Outcome run = Cli(Dir() + " --name site --first-file index.php --sorted --output " +
                                ShellQuote(out.str()) + " " + options);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a string. After a failed run the path is still returned, and
        // the tests fail further on.
        EXPECT_EQ(run.status, 0) << run.err;
        return out / "site_qLp.php";
    }
};

TEST_F(SteppedInspectTest, ListsAndVerifiesEachLayout) {
    // One text for all layouts: where the data lies must not show in the listing.
    const std::string listing =
        "           0  empty.txt\n"
        "        2736  img/block.bin\n"
        "      150000  img/random.bin\n"
        "          16  index.php\n"
        "           1  it's \\ odd.php\n"
        "Project name: site\n"
        "First file: index.php\n";
    for (const char* options : {"--large", "--data-file", "--data-file --volume-size 64K"}) {
        SCOPED_TRACE(options);
        const std::string installer = Pack(options);
        const Outcome list = Cli("--list " + ShellQuote(installer));
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.out, listing);
        const Outcome alone = Cli("--verify " + ShellQuote(installer));
        EXPECT_EQ(alone.status, 0) << alone.err;
        const Outcome with = Cli("--verify " + ShellQuote(installer) + " " + Dir());
        EXPECT_EQ(with.status, 0) << with.err;
        EXPECT_EQ(with.out,
                  "Program: as this version writes it, untranslated, deleting the installer\n"
                  "All 5 file(s) agree\n");
        // Without this the data files of one layout would still lie beside the installer of the
        // next.
        fsys::remove_all(out.path());
        fsys::create_directory(out.path());
    }
    // The stepped program's own texts translated, and the opening line of earlier versions.
    const std::string french = Pack("--large --lang fr --keep-installer");
    const Outcome verified = Cli("--verify " + ShellQuote(french) + " " + Dir());
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out,
              "Program: as this version writes it, in language fr, keeping the installer\n"
              "All 5 file(s) agree\n");
    std::string earlier = ReadFile(french);
    // Both line ends belong to the text searched for, so that only a whole line matches and the
    // replacement leaves the lines around it as they were.
    const std::string_view line = "\r\n$AFTER_INSTALL = 'keep';\r\n";
    const std::size_t keep = earlier.find(line);
    ASSERT_NE(keep, std::string::npos);
    earlier.replace(keep, line.size(), "\r\n$PROJ_KEEP = true;\r\n");
    WriteFile(out / "earlier_qLp.php", earlier);
    // Only --list is asked here: the changed opening line must not keep the entries from being
    // read.
    const Outcome earlierList = Cli("--list " + ShellQuote(out / "earlier_qLp.php"));
    EXPECT_EQ(earlierList.status, 0) << earlierList.err;
    EXPECT_EQ(earlierList.out, listing);
    // Packed into its own folder, the program and its data files are not part of the project.
    Cli(Dir() + " --name site --first-file index.php --data-file --volume-size 64K");
    // Without --output the files go into the project folder itself. This check makes sure that
    // data files really lie there before the next run has to leave them out.
    EXPECT_TRUE(fsys::exists(dir / "site_qLp-data-3.php"));
    const Outcome inside = Cli("--verify " + ShellQuote(dir / "site_qLp.php") + " " + Dir());
    EXPECT_EQ(inside.status, 0) << inside.out << inside.err;
}

TEST_F(SteppedInspectTest, EmptyFoldersAreListedAndVerifiedInEveryLayout) {
    fsys::create_directories(dir / "uploads");
    // Only data/attic is listed as an empty folder, and not data, which has a folder inside it.
    fsys::create_directories(dir / "data/attic");
    // An earlier installer of ours, which no layout packs.
    const Outcome earlier = Cli(Dir() + " --name old --first-file index.php");
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    // The new name no longer ends in _qLp.php, so the file can be left out only by what it holds.
    // It must appear neither in the listing nor among the differences.
    fsys::rename(dir / "old_qLp.php", dir / "data/backup.php");
    const std::string listing =
        "      folder  data/attic/\n"
        "           0  empty.txt\n"
        "        2736  img/block.bin\n"
        "      150000  img/random.bin\n"
        "          16  index.php\n"
        "           1  it's \\ odd.php\n"
        "      folder  uploads/\n"
        "Project name: site\n"
        "First file: index.php\n";
    const std::string program =
        "Program: as this version writes it, untranslated, deleting the installer\n";
    // The empty string stands for the ordinary layout, the only one here without an option of its
    // own.
    for (const char* options : {"", "--large", "--data-file", "--data-file --volume-size 64K"}) {
        SCOPED_TRACE(options);
        const std::string installer = Pack(options);
        const Outcome list = Cli("--list " + ShellQuote(installer));
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.out, listing);
        const Outcome alone = Cli("--verify " + ShellQuote(installer));
        // Only the ordinary layout holds no sizes or checksums, and says so.
        const std::string note =
            *options == '\0' ? "This layout holds no sizes or checksums: give the project folder "
                               "as PROJECT_DIR to find damage that keeps its Base64 text well "
                               "formed\n"
                             : "";
        EXPECT_EQ(alone.out, program +
                                 "5 file(s) and 2 empty folder(s) decoded; the installer is laid "
                                 "out as Quillpack writes it\n" +
                                 note);
        const Outcome with = Cli("--verify " + ShellQuote(installer) + " " + Dir());
        EXPECT_EQ(with.status, 0) << with.err;
        EXPECT_EQ(with.out, program + "All 5 file(s) and 2 empty folder(s) agree\n");

        // One empty folder goes and another comes, so one run shows both directions: an entry the
        // folder lacks, and a folder the installer lacks.
        fsys::remove(dir / "uploads");
        fsys::create_directories(dir / "logs");
        const Outcome changed = Cli("--verify " + ShellQuote(installer) + " " + Dir());
        EXPECT_EQ(changed.status, 1);
        EXPECT_EQ(changed.out,
                  "uploads/: missing in the folder\n"
                  "logs/: empty folder missing in the installer\n"
                  "2 difference(s)\n");
        fsys::remove(dir / "logs");
        // The tree must be back as it was before the next layout is packed, or its listing would
        // not match.
        fsys::create_directories(dir / "uploads");
        fsys::remove_all(out.path());
        fsys::create_directory(out.path());
    }
}

// Packs twice into the same folder without clearing it: first with numbered volumes, then with a
// single data file. The second build must remove the volumes of the first, but not a file that
// merely has a fitting name.
TEST_F(SteppedInspectTest, VolumesAnEarlierBuildLeftGoAndOthersStay) {
    Pack("--data-file --volume-size 64K");
    ASSERT_TRUE(fsys::exists(out / "site_qLp-data-3.php"));
    // The name fits the pattern of the volumes, but the content is not the packer's. It must
    // survive the second build.
    WriteFile(out / "site_qLp-data-9.php", "not one of ours");
    const Outcome run = Cli(Dir() + " --name site --first-file index.php --sorted --data-file" +
                            " --output " + ShellQuote(out.str()));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"site_qLp-data-1.php", "site_qLp-data-2.php", "site_qLp-data-3.php"}) {
        EXPECT_NE(run.out.find(std::string("Data file of an earlier build removed: ") + name),
                  std::string::npos)
            << name;
    }
    // A directory iterator gives its entries in no fixed order; the set makes the comparison
    // independent of it. Comparing the whole set also shows any file too many.
    std::set<std::string> left;
    for (const auto& entry : fsys::directory_iterator(out.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{"site_qLp.php", "site_qLp-data.php", "site_qLp-data-9.php"}));
}

TEST_F(SteppedInspectTest, DamageIsNamedByFileAndLine) {
    struct Case {
        const char* what;
        const char* options;
        const char* file;  // the one damaged
        std::function<void(std::string&)> damage;
        std::string err;  // after "quillpack-cli: " and the folder; empty: still agrees
    };
    const auto line = [](const std::string& text, std::size_t at) {
        return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
    };
    // Set by each damage function when it runs, and put in place of the "@" in the expected
    // message. The line is known only once the installer has been packed, long after the table is
    // built.
    std::string where;
    const Case cases[] = {
        {"a character changed", "--large", "site_qLp.php",
         [&](std::string& s) {
             const std::size_t at = s.find("'index.php' ");
             const std::size_t data = s.find('\n', at) + 1;
             // Changes one character to another valid one, so the text still decodes and the size
             // stays right. Only the checksum tells, and the message names the entry line and not
             // the line of the data.
             s[data] = s[data] == 'A' ? 'B' : 'A';
             where = line(s, at);
         },
         "site_qLp.php:@: the bytes of \"index.php\" do not give the checksum of its entry line"},
        {"a line shortened", "--large", "site_qLp.php",
         [&](std::string& s) {
             const std::size_t at = s.find("'img/random.bin' ");
             // Takes the fifth character out of the first Base64 line, which is the line after the
             // entry line, hence the 1 added to the number.
             s.erase(s.find('\n', at) + 5, 1);
             where = std::to_string(std::stoul(line(s, at)) + 1);
         },
         "site_qLp.php:@: a Base64 line of other than 76 characters in the entry for "
         "\"img/random.bin\""},
        // The data file keeps its size: only the line tells.
        {"not Base64", "--data-file", "site_qLp-data.php",
         [&](std::string& s) {
             const std::size_t at = s.find("'img/random.bin' ");
             // The first character of the line is at the newline + 1, so + 6 is column 6 counted
             // from 1, as in the message.
             s[s.find('\n', at) + 6] = '*';
             where = std::to_string(std::stoul(line(s, at)) + 1);
         },
         "site_qLp-data.php:@: not Base64 as the packer writes it, at column 6"},
        {"the count of files", "--data-file", "site_qLp-data.php",
         [&](std::string& s) {
             // "END 5" and "END 6" have the same length, so the size of the data file does not
             // change and only the count is wrong.
             s.replace(s.find("END 5"), 5, "END 6");
             where = line(s, s.find("END 6"));
         },
         "site_qLp-data.php:@: the line END does not give the 5 file(s) before it"},
        {"a volume missing", "--data-file --volume-size 64K", "site_qLp-data-2.php",
         [&](std::string& s) {
             // An empty text is the sign for the loop below to remove the file instead of writing
             // it. The empty `err` does not mean agreement here, since `missing` is looked at too.
             s.clear();
             where = "";
         },
         ""},
        {"a volume cut short", "--data-file --volume-size 64K", "site_qLp-data-3.php",
         [&](std::string& s) { s.resize(s.size() - 78); }, "site_qLp.php:"},
        {"a volume with LF line ends", "--data-file --volume-size 64K", "site_qLp-data-2.php",
         [&](std::string& s) {
             // Dropping each CR changes the size of the volume but not its lines. Both commands
             // must still accept it, which the empty `err` stands for.
             std::string lf;
             for (char c : s) {
                 if (c != '\r')
                     lf += c;
             }
             s = lf;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string installer = Pack(c.options);
        const std::string damaged = out / c.file;
        std::string text = ReadFile(damaged);
        // Must run before the "@" is replaced below, since it sets `where`.
        c.damage(text);
        if (text.empty())
            fsys::remove(damaged);
        else
            WriteFile(damaged, text);
        std::string err = c.err;
        if (const std::size_t at = err.find('@'); at != std::string::npos)
            err.replace(at, 1, where);
        const bool missing = text.empty();
        for (const std::string& command : {"--list " + ShellQuote(installer),
                                           "--verify " + ShellQuote(installer) + " " + Dir()}) {
            const Outcome run = Cli(command);
            if (err.empty() && !missing) {
                EXPECT_EQ(run.status, 0) << run.err;
                continue;
            }
            EXPECT_EQ(run.status, 2);
            // A missing volume is reported against the installer, which is the file given on the
            // command line. Otherwise `err` begins with the name of the file where the damage was
            // found, and out / "" gives the folder with its slash.
            const std::string expected = missing ? "quillpack-cli: " + installer + ":"
                                                 : "quillpack-cli: " + (out / "") + err;
            // Only the beginning is compared, because some cases leave the rest of the message
            // open, such as the volume cut short, which gives no more than "site_qLp.php:".
            EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
            if (missing) {
                EXPECT_NE(
                    run.err.find(
                        ": the data file site_qLp-data-2.php is missing beside the installer\n"),
                    std::string::npos)
                    << run.err;
            }
        }
        fsys::remove_all(out.path());
        fsys::create_directory(out.path());
    }
}

// The whole file is checked: the program byte for byte against the one this version writes,
// in either layout, and every entry's name.
TEST_F(InspectTest, TamperedOrCutProgramsDifferAtTheirFirstLine) {
    // Packed into the folder of the ordinary installer from SetUp, under another name, so that the
    // cases below can choose between the layouts for the same tree.
    const std::string stepped = out / "stepped_qLp.php";
    ASSERT_EQ(
        Cli(Dir() + " --name stepped --first-file index.php --large --keep-installer --sorted" +
            " --output " + ShellQuote(out.str()))
            .status,
        0);
    const std::string dataFile = out / "two_qLp.php";
    ASSERT_EQ(Cli(Dir() + " --name two --first-file index.php --data-file --sorted --output " +
                  ShellQuote(out.str()))
                  .status,
              0);
    const Outcome kept = Cli("--verify " + ShellQuote(stepped) + " " + Dir());
    EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
    EXPECT_EQ(kept.out,
              "Program: as this version writes it, untranslated, keeping the installer\n"
              "All 7 file(s) agree\n");
    const Outcome listed = Cli("--list " + ShellQuote(stepped));
    // The rows above the project variables must be the same in both layouts. The length is taken
    // from the stepped listing and applied to the ordinary one, which works just when the rows
    // agree.
    EXPECT_EQ(listed.out, Cli("--list " + Installer()).out.substr(0, listed.out.find("Project")) +
                              "Project name: stepped\nFirst file: index.php\n");

    struct Case {
        const char* what;
        std::string installer;
        std::function<void(std::string&)> damage;
        std::string line;  // the text that the first differing line begins with
    };
    const auto lineOf = [](const std::string& text, std::size_t at) {
        return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
    };
    // The offset of the line after $PROJ_INDEX. What follows from there in the ordinary installer
    // is program text, with no entries in it.
    const auto afterIndex = [](const std::string& s) {
        return s.find("\r\n", s.find("$PROJ_INDEX = ")) + 2;
    };
    const Case cases[] = {
        {"a program line replaced", installer,
         [](std::string& s) {
             const std::size_t at = s.find("\tglobal $files;\r\n");
             // Replaces the tab and the 14 characters of the statement and leaves the CRLF, so the
             // number of lines stays the same. The reported line is quoted and escaped because it
             // holds a tab; the lines in the other two cases are shown as they are.
             s.replace(at, 15, "\tsystem($_GET[\"c\"]);");
         },
         "differs from the program this version writes: \"\\tsystem($_GET[\\\"c\\\"]);\""},
        {"the code after $PROJ_INDEX replaced", installer,
         [&](std::string& s) {
             s.replace(afterIndex(s), std::string::npos, "<?php phpinfo();\r\n");
         },
         "differs from the program this version writes: <?php phpinfo();"},
        {"a stepped program line replaced", stepped,
         [](std::string& s) {
             const std::size_t at = s.find("function Mask32() {");
             // The landmark has 19 characters, so the insertion comes right after the brace. The
             // difference begins in the middle of the line, yet the line is reported from its
             // start.
             s.insert(at + 19, " system($_GET['c']);");
         },
         "differs from the program this version writes: function Mask32() { "
         "system($_GET['c']);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = Cli("--verify " + Damaged(c.damage, c.installer));
        // A changed program is a difference, status 1, and not a refusal: the script can still be
        // read to its end. No folder is needed to find it.
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string text = ReadFile(out / "damaged_qLp.php");
        // The line number: where the damaged copy first leaves the original.
        const std::string original = ReadFile(c.installer);
        std::size_t at = 0;
        // Finds the first byte where the copy and its source part, so the expected line number
        // comes from the texts themselves and not from a number written here.
        while (at < text.size() && at < original.size() && text[at] == original[at])
            ++at;
        // Searching back from at - 1 also works when the difference is the first character of a
        // line: the newline just before it is found, and the line begins at `at`.
        EXPECT_EQ(run.out, "line " + lineOf(text, text.rfind('\n', at - 1) + 1) + ": " + c.line +
                               "\n1 difference(s)\n");
    }

    // A name holding NUL, which no server can create, and the stepped layout's data
    // damaged.
    struct Refused {
        const char* what;
        std::string installer;
        std::function<void(std::string&)> damage;
        std::string err;
    };
    const Refused refused[] = {
        {"NUL in an entry name", installer,
         [](std::string& s) {
             // The length 20 is given because the constructor would otherwise stop at the NUL. The
             // 19 characters replaced are the whole $files['index.php'].
             s.replace(s.find("$files['index.php']"), 19, std::string("$files['ind\0ex.php']", 20));
         },
         "a file name that holds a NUL byte, which no file name can hold"},
        {"a stepped entry's byte changed", stepped,
         [](std::string& s) {
             // The first search finds the entry line, and its + 2 steps over the CRLF in front.
             // The second finds the end of that line, so `at` is the first Base64 character of the
             // entry.
             const std::size_t at = s.find("\r\n", s.find("\r\n'img/block.bin' ") + 2) + 2;
             s[at] = s[at] == 'A' ? 'B' : 'A';
         },
         "the bytes of \"img/block.bin\" do not give the checksum of its entry line"},
        {"a stepped installer cut", stepped, [](std::string& s) { s.resize(s.size() - 7); },
         "the script ends before its closing line \"END 7\""},
        // A program cut short is damage, listed or verified.
        {"cut three lines after $PROJ_INDEX", installer,
         [&](std::string& s) {
             // The cut falls exactly between two lines, so no line is broken. That the end is
             // missing shows only because the last line is not the closing one.
             std::size_t at = afterIndex(s);
             for (int i = 0; i < 3; ++i)
                 at = s.find("\r\n", at) + 2;
             s.resize(at);
         },
         "the script ends inside its program: its last line is not \"?>\""},
        {"20,000 bytes cut off", installer, [](std::string& s) { s.resize(s.size() - 20000); },
         "the script ends inside its program: its last line is not \"?>\""},
        {"the two-file program cut to 20,000 bytes", dataFile,
         [](std::string& s) { s.resize(20000); },
         "the script ends inside its program, before \"__halt_compiler();\""},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        const std::string damaged = Damaged(c.damage, c.installer);
        // Unlike a changed program, which --verify reports with status 1, these are refused with
        // status 2 by both commands.
        for (const char* command : {"--verify ", "--list "}) {
            const Outcome run = Cli(command + damaged);
            EXPECT_EQ(run.status, 2) << command << run.out;
            EXPECT_NE(run.err.find(c.err), std::string::npos) << command << run.err;
        }
    }
}

// Compressed installers of every layout: a text of three pieces, a file that does not shrink,
// an empty one and an empty folder.
class CompressedInspectTest : public CliTest {
  protected:
    TempDir out;
    std::string big;

    void SetUp() override {
        // The numbers change from line to line, so the text shrinks well but is no plain
        // repetition. It is the same on every run. Lines have at least 19 characters, so `i` stays
        // below 32000 and the product fits into an int.
        for (int i = 0; big.size() < 600000; ++i)
            big += "line " + std::to_string(i * 7919 % 100003) + " of the text\n";
        // Two full pieces of 262144 bytes and a third of 75712. The piece tests rely on this
        // split.
        big.resize(600000);
        WriteFile(dir / "index.php", "<?php echo 'hi';");
        WriteFile(dir / "big.txt", big);
        // Random bytes do not get smaller by deflating, so the file is stored as it is, with equal
        // sizes in both columns of the listing.
        WriteFile(dir / "random.bin", RandomBytes(5000, 3));
        WriteFile(dir / "empty.txt", "");
        fsys::create_directories(dir / "attic");
    }
    std::string Pack(const std::string& options) {
        // Each call empties the folder first, so an installer packed before is gone afterwards.
        // Read what you need from it before packing again.
        fsys::remove_all(out.path());
        fsys::create_directory(out.path());
        const Outcome run = Cli(Dir() + " --name site --first-file index.php --sorted --compress" +
                                " --output " + ShellQuote(out.str()) + " " + options);
        EXPECT_EQ(run.status, 0) << run.err;
        return out / "site_qLp.php";
    }
    static std::string LineOf(const std::string& text, std::size_t at) {
        return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
    }
};

// The ordinary layout comes first, as the empty string; the test below tells it by that.
const char* const kLayouts[] = {"", "--large", "--data-file", "--data-file --volume-size 64K"};

TEST_F(CompressedInspectTest, ListsStoredAndOriginalSizesAndVerifiesEachLayout) {
    for (const char* options : kLayouts) {
        SCOPED_TRACE(options);
        const std::string installer = Pack(options);
        const Outcome list = Cli("--list " + ShellQuote(installer));
        ASSERT_EQ(list.status, 0) << list.err;
        // big.txt's stored size is zlib's to say: taken out, then checked on its own.
        const std::size_t row = list.out.find("      600000  ");
        ASSERT_NE(row, std::string::npos) << list.out;
        const std::size_t number = row + 14;
        const std::uint64_t stored = std::stoull(list.out.substr(number, 12));
        // Loose bounds: less than a quarter of the size shows that the file was deflated, and more
        // than 1000 bytes that the number is a plausible one.
        EXPECT_LT(stored, 150000u);
        EXPECT_GT(stored, 1000u);
        std::string listing = list.out;
        // Exactly 12 characters go in for the 12 taken out, so the columns of the expected listing
        // still line up.
        listing.replace(number, 12, "         @@@");
        EXPECT_EQ(listing,
                  "        size        stored  name\n"
                  "      folder                attic/\n"
                  "      600000           @@@  big.txt\n"
                  "           0             0  empty.txt\n"
                  "          16            16  index.php\n"
                  "        5000          5000  random.bin\n"
                  "Project name: site\n"
                  "First file: index.php\n");

        const std::string program =
            "Program: as this version writes it for a compressed installer, untranslated, "
            "deleting the installer\n";
        const Outcome with = Cli("--verify " + ShellQuote(installer) + " " + Dir());
        EXPECT_EQ(with.status, 0) << with.err;
        EXPECT_EQ(with.out, program + "All 4 file(s) and 1 empty folder(s) agree\n");
        const Outcome alone = Cli("--verify " + ShellQuote(installer));
        EXPECT_EQ(alone.status, 0) << alone.err;
        // Only in the ordinary layout, and only for the three files that are not deflated:
        // empty.txt, index.php and random.bin. The entry of big.txt holds its size and checksum
        // even there.
        const std::string note =
            *options == '\0' ? "3 file(s) stored as they are hold no sizes or checksums: give the "
                               "project folder as PROJECT_DIR to find damage that keeps their "
                               "Base64 text well formed\n"
                             : "";
        EXPECT_EQ(alone.out, program +
                                 "4 file(s) and 1 empty folder(s) decoded; the installer is laid "
                                 "out as Quillpack writes it\n" +
                                 note);

        // The inflated bytes are compared, in the third piece as in the first.
        for (const std::size_t at : {std::size_t{10}, std::size_t{530000}}) {
            std::string changed = big;
            // The text holds no "#", so the byte is sure to change.
            changed[at] = '#';
            WriteFile(dir / "big.txt", changed);
            const Outcome differs = Cli("--verify " + ShellQuote(installer) + " " + Dir());
            EXPECT_EQ(differs.status, 1);
            EXPECT_EQ(differs.out, "big.txt: differs from byte " + std::to_string(at) +
                                       " on\n1 difference(s)\n");
        }
        // Put back for the next layout, which packs this folder again.
        WriteFile(dir / "big.txt", big);
    }
    // The program's other form, keeping the installer.
    const std::string kept = Pack("--keep-installer --large");
    const Outcome keeping = Cli("--verify " + ShellQuote(kept) + " " + Dir());
    EXPECT_EQ(keeping.status, 0) << keeping.err;
    EXPECT_EQ(keeping.out.substr(0, keeping.out.find('\n')),
              "Program: as this version writes it for a compressed installer, untranslated, "
              "keeping the installer");
}

TEST_F(CompressedInspectTest, DamagedEntriesAreRefusedWithTheirFileAndLine) {
    struct Case {
        const char* what;
        const char* options;
        const char* file;  // the one damaged
        // Damages the text; gives where the damage is named, as "FILE:LINE: ".
        std::function<std::string(std::string&)> damage;
        std::string err;
    };
    // The first Base64 group of a DEFLATE stream made "////": a block of the reserved type.
    const auto reservedBlock = [](std::string& s, std::size_t textAt) {
        // "/" is the Base64 character with all six bits set, so the four give three bytes of 0xFF.
        // Four characters replace four, which leaves sizes and line lengths as they were, so only
        // inflating finds the damage.
        s.replace(textAt, 4, "////");
    };
    const Case cases[] = {
        {"one stream made invalid", "", "site_qLp.php",
         [&](std::string& s) {
             const std::size_t at = s.find("$files['big.txt'] = array(");
             // The entry reads array(size, 'checksum', 'stream'. The first "', '" after it is
             // therefore the gap between checksum and stream, and + 4 is the first character of
             // the stream. The line named is the one where the entry begins.
             reservedBlock(s, s.find("', '", at) + 4);
             return "site_qLp.php:" + LineOf(s, at) + ": ";
         },
         "the deflated text of \"big.txt\" does not inflate (invalid block type)"},
        {"the size in the entry changed", "", "site_qLp.php",
         [&](std::string& s) {
             const std::size_t at = s.find("$files['big.txt'] = array(600000");
             // The text up to and including "array(" has 26 characters, so this hits the size. The
             // stream is untouched and inflates to 600000 bytes, one fewer than the entry now
             // gives.
             s.replace(at + 26, 6, "600001");
             return "site_qLp.php:" + LineOf(s, at) + ": ";
         },
         "the deflated text of \"big.txt\" inflates to 600000 bytes, where its entry gives 600001"},
        {"the checksum in the entry changed", "", "site_qLp.php",
         [&](std::string& s) {
             // 26 characters up to the size, 6 for the size and 3 for the comma, space and quote
             // make 35: the first digit of the checksum.
             const std::size_t at = s.find("$files['big.txt'] = array(600000, '") + 35;
             s[at] = s[at] == '0' ? '1' : '0';
             return "site_qLp.php:" + LineOf(s, at) + ": ";
         },
         "the deflated text of \"big.txt\" does not give the checksum of its entry"},
        {"one stream cut", "", "site_qLp.php",
         [&](std::string& s) {
             const std::size_t at = s.find("$files['big.txt'] = array(");
             s.resize(at + 3000);
             // A cut entry is named at the last line of the file, where the text stops, and not
             // where the entry begins.
             return "site_qLp.php:" + LineOf(s, s.size()) + ": ";
         },
         "the script ends inside the entry for \"big.txt\""},
        {"a piece made invalid", "--large", "site_qLp.php",
         [&](std::string& s) {
             // The second piece: its line is named.
             const std::size_t first = s.find(" 262144\r\n", s.find("\n'big.txt' "));
             // A piece line gives the stored and the inflated size, and its data follows on the
             // next line. The landmark has 9 characters with its CRLF, so second + 9 is the first
             // character of the second piece.
             const std::size_t second = s.find(" 262144\r\n", first + 1);
             reservedBlock(s, second + 9);
             return "site_qLp.php:" + LineOf(s, second) + ": ";
         },
         "the piece of \"big.txt\" does not inflate (invalid block type)"},
        {"a piece line's sizes changed", "--large", "site_qLp.php",
         [&](std::string& s) {
             const std::size_t at = s.find(" 262144\r\n", s.find("\n'big.txt' ")) + 1;
             // With 600000 bytes left, a piece has to give 262144. A size one smaller is refused
             // from the line alone, before any inflating.
             s.replace(at, 6, "262143");
             return "site_qLp.php:" + LineOf(s, at) + ": ";
         },
         "not a piece line \"STORED ORIGINAL\" for the 600000 bytes left of \"big.txt\""},
        {"a piece in a data file made invalid", "--data-file", "site_qLp-data.php",
         [&](std::string& s) {
             const std::size_t first = s.find(" 262144\r\n", s.find("\n'big.txt' "));
             reservedBlock(s, first + 9);
             // The same damage as in the installer itself, but the message names the data file,
             // and big.txt stands in it without quotes.
             return "site_qLp-data.php:" + LineOf(s, first) + ": ";
         },
         "the piece of big.txt does not inflate (invalid block type)"},
        {"a piece line in a volume changed", "--data-file --volume-size 64K", "site_qLp-data-1.php",
         [&](std::string& s) {
             const std::size_t at = s.find(" 262144\r\n", s.find("\n'big.txt' ")) + 1;
             s.replace(at, 6, "100000");
             return "site_qLp-data-1.php:" + LineOf(s, at) + ": ";
         },
         "not a piece line STORED ORIGINAL for the 600000 bytes left of big.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string installer = Pack(c.options);
        std::string text = ReadFile(out / c.file);
        // The damage function both changes `text` and returns the place to expect, worked out from
        // the very installer just packed.
        const std::string where = c.damage(text);
        WriteFile(out / c.file, text);
        for (const std::string& command : {"--list " + ShellQuote(installer),
                                           "--verify " + ShellQuote(installer) + " " + Dir()}) {
            const Outcome run = Cli(command);
            EXPECT_EQ(run.status, 2);
            // Nothing may be printed before the refusal, not even the row for attic/, which comes
            // before big.txt in the listing.
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "quillpack-cli: " + (out / where) + c.err + "\n");
        }
    }

    // Deflated entries before the program of an uncompressed installer, which cannot inflate.
    const std::string compressed = ReadFile(Pack(""));
    ASSERT_EQ(Cli(Dir() + " --name site --first-file index.php --sorted --output " +
                  ShellQuote(out.str()))
                  .status,
              0);
    const std::string plain = ReadFile(out / "site_qLp.php");
    const std::string mixed = out / "mixed_qLp.php";
    // Joined at $PROJ_NAME, where the entries end and the variables and the program begin. Each
    // half is just as the packer writes it; only together do they not fit.
    WriteFile(mixed, compressed.substr(0, compressed.find("$PROJ_NAME")) +
                         plain.substr(plain.find("$PROJ_NAME")));
    const Outcome run = Cli("--verify " + ShellQuote(mixed) + " " + Dir());
    // Status 1 and not 2: every entry can be read, and the fault reported is that the program
    // cannot install the one deflated file, big.txt.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "1 deflated file(s), which the program of an uncompressed installer cannot "
              "install\n1 difference(s)\n");
}

// Wrong arguments give status 2, as a damaged installer does. The cases with a.php or b.php expect
// complaints about the options or the folder, so neither file has to exist.
TEST_F(CliTest, InspectionUsageErrors) {
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"--list", "quillpack-cli: --list needs a value\n"},
        {"--list " + ShellQuote(dir / "none.php"),
         "quillpack-cli: " + (dir / "none.php") + ": no such file\n"},
        {"--list a.php " + Dir(), "quillpack-cli: --list takes the installer alone\n"},
        {"--list a.php --verify b.php", "quillpack-cli: --list and --verify cannot be combined\n"},
        {"--verify a.php --name x",
         "quillpack-cli: --name, --first-file, --output and --sorted are for packing\n"},
        {"--verify a.php " + ShellQuote(dir / "none"),
         "quillpack-cli: " + (dir / "none") +
             ": no such folder; give the project folder as "
             "PROJECT_DIR\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, 2);
        // Compares only the beginning of the error output, so text after the message does not
        // matter.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    }
}

}  // namespace
}  // namespace quillpack
