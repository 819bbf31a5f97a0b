// The command line's password options: the installer they write, what they refuse, and the
// password asked for on a real terminal.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "cli_fixture.h"
#include "packaging/password_gate.h"
#include "support/hex.h"

namespace quillpack::test {
namespace {

namespace fsys = std::filesystem;
using packaging::ParseGateLine;
using packaging::PasswordGate;

// The installer's password line, and the installer without it.
struct Split {
    std::optional<PasswordGate> gate;
    std::string rest;
};
// Cuts out the gate line with the line break before it and keeps the break after it, so the text
// around closes up. With one character before that break, at is 1 and the line starts at 3; a line
// of 17 characters then puts end at 20. The search for end starts past the first break, or it
// would find that one again. A line break has to follow the gate line, as substr throws on npos.
Split SplitGate(const std::string& script) {
    const std::size_t at = script.find("\r\n$PROJ_GATE = '");
    if (at == std::string::npos)
        return {std::nullopt, script};
    const std::size_t end = script.find("\r\n", at + 2);
    return {ParseGateLine(script.substr(at + 2, end - at - 2)),
            script.substr(0, at) + script.substr(end)};
}

// The mode and the modification time are set explicitly, since the umask and the clock would
// otherwise decide them; each call gives files alike in content, mode and time.
void FixedTree(const fsys::path& dir) {
    WriteFile(dir / "site/index.php", "<?php echo \"home\";");
    WriteFile(dir / "site/sub/page.txt", "a page\n");
    for (const char* name : {"site/index.php", "site/sub/page.txt"}) {
        RunCommand("chmod 644 " + ShellQuote(dir / name) + " && touch -d @1700000000 " +
                   ShellQuote(dir / name));
    }
}

// Without a password every layout writes the bytes pinned here: the gate leaves open installers
// alone.
TEST_F(CliTest, OpenInstallersAreAsBeforeInEveryLayout) {
    FixedTree(dir.path());
    // The digests cover whole files, so a deliberate change to the bytes of the installer needs
    // new ones here. --data-file stands twice because that layout writes two files, and each entry
    // checks one.
    const struct {
        const char* option;
        const char* file;
        const char* sha256;
    } cases[] = {
        {"", "site_qLp.php", "cc04d68c82e252456ffb2d81679194e61c933ab512b06865a49e89b3950d323f"},
        {"--large", "site_qLp.php",
         "97cb1bf055f871da7cd055d01d2f47a890ef33b39ffaa855a0087101e61185a6"},
        {"--data-file", "site_qLp.php",
         "5ffc7d0ee1037b67139ef109d669cc4f9ba2d54794082f61c53191bcd10d53c5"},
        {"--data-file", "site_qLp-data.php",
         "6eccd1556493ee910a141813db7412507dc7426cff3abca9021f5dca8b597b67"},
    };
    for (const auto& c : cases) {
        // The added x keeps the folder name from being empty for the layout without an option. The
        // folder is made before the run, as --output refuses one that does not exist.
        const fsys::path out = dir.path() / "out" / (std::string(c.option) + "x");
        fsys::create_directories(out);
        const Outcome run = Cli(ShellQuote(dir / "site") +
                                " --name site --first-file index.php --sorted --output " +
                                ShellQuote(out) + " " + c.option);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Hex(packaging::Sha256(ReadFile(out / c.file))), c.sha256)
            << c.option << " " << c.file;
    }
}

// The same password twice: two installers apart only in the salt and the key it gives, each
// the password's; the log says that the installer asks for it; the password is nowhere.
TEST_F(CliTest, PasswordFileWritesTheHashAlone) {
    FixedTree(dir.path());
    // A byte order mark, a CRLF and a second line surround the password, and none of them belongs
    // to it: the gates below are compared with those made from the bare text.
    WriteFile(dir / "password", "\xEF\xBB\xBFs\xC3\xA9same\r\nsecond line\n");
    for (const char* layout : {"", "--large", "--data-file"}) {
        std::string scripts[2];
        for (int i = 0; i < 2; ++i) {
            const fsys::path out = dir.path() / "out" / (std::string(layout) + std::to_string(i));
            fsys::create_directories(out);
            const Outcome run =
                Cli(ShellQuote(dir / "site") + " --name site --first-file index.php --sorted " +
                    layout + " --output " + ShellQuote(out) + " --password-file " +
                    ShellQuote(dir / "password"));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("\nThe installer asks for its password before it installs "
                                   "anything.\n"),
                      std::string::npos)
                << run.out;
            // Goes through the whole folder, as --data-file writes a second file that must not
            // hold the password either.
            for (const auto& entry : fsys::directory_iterator(out))
                EXPECT_EQ(ReadFile(entry.path()).find("s\xC3\xA9same"), std::string::npos);
            scripts[i] = ReadFile(out / "site_qLp.php");
        }
        const Split first = SplitGate(scripts[0]);
        const Split second = SplitGate(scripts[1]);
        ASSERT_TRUE(first.gate && second.gate) << layout;
        EXPECT_NE(first.gate->salt, second.gate->salt);
        EXPECT_EQ(first.rest, second.rest);
        for (const Split& split : {first, second}) {
            EXPECT_EQ(packaging::MakePasswordGate("s\xC3\xA9same", split.gate->salt), *split.gate);
        }
        const Outcome verify =
            Cli("--verify " +
                ShellQuote(dir.path() / "out" / (std::string(layout) + "0") / "site_qLp.php") +
                " " + ShellQuote(dir / "site"));
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
        EXPECT_NE(verify.out.find(", asking for a password\n"), std::string::npos) << verify.out;
    }
}

TEST_F(CliTest, PasswordOptionsRefuseWhatGivesNoPassword) {
    WriteFile(dir / "site/index.php", "home");
    // The second line holds a word, but only the first one counts.
    WriteFile(dir / "empty", "\nsecret\n");
    WriteFile(dir / "secret", "secret\n");
    const std::string pack = ShellQuote(dir / "site") + " --name site --first-file index.php ";
    // A password file that cannot be opened ends with 1, the other refusals with 2. The --list
    // case is refused for the combination of options, so the installer it names need not exist.
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {pack + "--password-file " + ShellQuote(dir / "missing"), 1, "No such file or directory"},
        {pack + "--password-file " + ShellQuote(dir / "empty"), 2,
         "the first line, the password, is empty"},
        {pack + "--password-file", 2, "--password-file needs a value"},
        {pack + "--password-file " + ShellQuote(dir / "secret") + " --ask-password", 2,
         "cannot be combined"},
        {"--list " + ShellQuote(dir / "x_qLp.php") + " --ask-password", 2, "are for packing"},
        {pack + "--ask-password < /dev/null", 2, "standard input is none"},
    };
    for (const auto& c : cases) {
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_FALSE(fsys::exists(dir / "site/site_qLp.php")) << c.args;
    }
}

// --ask-password on a pseudo-terminal: two prompts, nothing echoed, the installer holds the
// password's hash; two passwords that differ write nothing.
TEST_F(CliTest, AskPasswordAsksTwiceOnATerminalUnseen) {
    WriteFile(dir / "site/index.php", "home");
    // Runs one session: answers the two prompts with first and second, returns all that the
    // terminal showed, and puts the exit code in status, or -1 if the child did not exit normally.
    const auto ask = [&](const std::string& first, const std::string& second, int& status) {
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        // The child has the new terminal as its standard input, output and error. It must not run
        // on into the test code: execl replaces it, and if that fails, _exit ends it without
        // running the exit handlers inherited from the parent.
        if (child == 0) {
            const std::string site = dir / "site";
            const std::string config = "XDG_CONFIG_HOME=" + (scratch / "config");
            // putenv keeps the pointer instead of copying the text, so config has to live until
            // execl.
            putenv(const_cast<char*>(config.c_str()));
            execl(QUILLPACK_CLI, QUILLPACK_CLI, site.c_str(), "--name", "site", "--first-file",
                  "index.php", "--ask-password", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        const auto waitFor = [&](const std::string& text) {
            char buffer[256];
            // A prompt may arrive in pieces, so the search covers all that was read so far. read
            // gives 0 or an error once the child's side is closed, which ends the wait with false.
            while (seen.find(text) == std::string::npos) {
                const ssize_t got = read(terminal, buffer, sizeof buffer);
                if (got <= 0)
                    return false;
                seen.append(buffer, static_cast<std::size_t>(got));
            }
            return true;
        };
        // Each answer goes once its prompt is there, so the echo is off when it arrives.
        if (waitFor("Installer password: ")) {
            const std::string line = first + "\n";
            (void)!write(terminal, line.data(), line.size());
            if (waitFor("The same password again: ")) {
                const std::string again = second + "\n";
                (void)!write(terminal, again.data(), again.size());
            }
        }
        // The program does not print this text, so the loop reads on until the terminal closes.
        // That collects the messages after the last answer and keeps the child from blocking on a
        // full terminal while waitpid waits for it.
        waitFor("\x04never");  // to the end of the output
        close(terminal);
        int raw = 0;
        waitpid(child, &raw, 0);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return seen;
    };
    int status = -1;
    // The differing pair goes first, while the folder holds no installer yet, so the check that
    // none exists speaks for this run.
    const std::string differ = ask("one", "two", status);
    EXPECT_EQ(status, 2) << differ;
    EXPECT_NE(differ.find("the two passwords typed differ"), std::string::npos) << differ;
    EXPECT_FALSE(fsys::exists(dir / "site/site_qLp.php"));

    const std::string same = ask("open sesame", "open sesame", status);
    EXPECT_EQ(status, 0) << same;
    EXPECT_EQ(same.find("sesame"), std::string::npos) << "echoed: " << same;
    const Split split = SplitGate(ReadFile(dir / "site/site_qLp.php"));
    ASSERT_TRUE(split.gate);
    EXPECT_EQ(packaging::MakePasswordGate("open sesame", split.gate->salt), *split.gate);
}

}  // namespace
}  // namespace quillpack::test
