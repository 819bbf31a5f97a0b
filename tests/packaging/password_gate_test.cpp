/*
 * Checks the password gate from the bottom up: first SHA-256, HMAC and PBKDF2 against published
 * vectors, then key derivation against PHP, then the one-line text form of a gate, then the PHP
 * programs that carry it. The order helps when reading failures, since a broken digest also breaks
 * the layers built on it. Digests and keys are compared as lower-case hex. Two tests write scripts
 * into a temporary directory and run the php command on them, so they need PHP installed.
 */
#include "packaging/password_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "packaging/code_block.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

using test::Hex;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks, and a message whose padding needs a block of its own.
    EXPECT_EQ(Hex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes is exactly 15625 blocks of 64, so the padding fills one further block by
    // itself. The length also exercises the loop over many blocks.
    EXPECT_EQ(Hex(Sha256(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// RFC 4231, cases 1 and 6 (a key longer than the block).
TEST(HmacSha256, Rfc4231) {
    // A 20-byte key is shorter than the 64-byte block, so HMAC pads it with zeros. The 131-byte
    // key below is hashed to 32 bytes first.
    EXPECT_EQ(Hex(HmacSha256(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(Hex(HmacSha256(std::string(131, '\xaa'),
                             "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// RFC 7914, section 11: two derived keys of two blocks each.
TEST(Pbkdf2HmacSha256, Rfc7914) {
    EXPECT_EQ(Hex(Pbkdf2HmacSha256("passwd", "salt", 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(Hex(Pbkdf2HmacSha256("Password", "NaCl", 80000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

// PHP's own hash_pbkdf2 derives the same key from the same bytes, whatever they are.
TEST(Pbkdf2HmacSha256, AgreesWithPhp) {
    // The second password is split into two literals because a hex escape takes in every hex digit
    // that follows: joined, the two f's would become part of \xb6. The 200-byte password exceeds
    // the HMAC block, and the last is given its length, 10, so that the NUL does not end it.
    const std::string passwords[] = {"x",
                                     "Sesam, \xc3\xb6"
                                     "ffne dich",
                                     std::string(200, 'p'), std::string("nul\0inside", 10)};
    // The explicit length of 9 is needed because the salt begins with a NUL, which would otherwise
    // make it empty.
    const std::string salt("\x00\xff salt \x01", 9);
    TempDir dir;
    std::string script = "<?php\n";
    std::string expected;
    for (const std::string& password : passwords) {
        // Both inputs travel as hex, so quotes, NULs and non-ASCII bytes need no PHP escaping. The
        // final true asks PHP for 32 raw bytes, which bin2hex then turns into 64 digits.
        script += "echo bin2hex(hash_pbkdf2('sha256', hex2bin('" + Hex(password) + "'), hex2bin('" +
                  Hex(salt) + "'), 1000, 32, true)), \"\\n\";\n";
        // One line per password, in the order the script echoes them, so a single PHP run is
        // compared as a whole.
        expected += Hex(MakePasswordGate(password, salt, 1000).key) + "\n";
    }
    WriteFile(dir / "pbkdf2.php", script);
    EXPECT_EQ(RunCommand("php " + ShellQuote(dir / "pbkdf2.php")), expected);
}

TEST(GateLine, ReadsBackWhatItWrites) {
    const PasswordGate gate = MakePasswordGate("secret", std::string(kGateSaltBytes, '\x5a'), 7);
    const std::string line = GateLine(gate);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The space after the salt pins it at 16 bytes, or 32 hex digits.
    EXPECT_EQ(line.rfind("$PROJ_GATE = 'pbkdf2-sha256 7 5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a ", 0), 0u)
        << line;
    // A failed parse gives an empty result, which is unequal to any gate, so this also checks that
    // the line was accepted.
    EXPECT_EQ(ParseGateLine(line), gate);
    // The password is not in it, in any form the line could hold.
    EXPECT_EQ(line.find("secret"), std::string::npos);
    EXPECT_EQ(line.find(Hex(std::string_view("secret"))), std::string::npos);
}

TEST(GateLine, RefusesEveryOtherForm) {
    const std::string good = GateLine(MakePasswordGate("secret", std::string(16, 'x'), 100000));
    const std::string salt(32, 'a');
    const std::string key(64, 'b');
    const std::string bad[] = {
        "",
        good.substr(0, good.size() - 1),                                // no closing quote
        "$PROJ_GATE = 'pbkdf2-sha1 100000 " + salt + " " + key + "';",  // another hash
        "$PROJ_GATE = 'pbkdf2-sha256 0100000 " + salt + " " + key + "';",
        "$PROJ_GATE = 'pbkdf2-sha256 1000000000 " + salt + " " + key + "';",
        "$PROJ_GATE = 'pbkdf2-sha256 100000 " + salt.substr(1) + " " + key + "';",
        "$PROJ_GATE = 'pbkdf2-sha256 100000 " + salt + " " + key + "0';",
        "$PROJ_GATE = 'pbkdf2-sha256 100000 " + salt + " " + std::string(64, 'B') + "';",
        "$PROJ_GATE = 'pbkdf2-sha256 100000 " + salt + "  " + key + "';",
        "$PROJ_GATE = 'pbkdf2-sha256 100000 " + salt + " " + key + " more';",
        " " + good,
    };
    // The wrong lengths miss by one digit: a salt of 31 instead of 32, a key of 65 instead of 64.
    // Other entries vary the number's form, letter case or spacing, so the parser must accept one
    // exact spelling.
    for (const std::string& line : bad)
        EXPECT_FALSE(ParseGateLine(line)) << line;
    // Without this, a parser that refused everything would pass the loop above.
    EXPECT_TRUE(ParseGateLine(good));
}

// Only a protected program holds the gate; an open one holds none of its lines or marks.
TEST(GateProgram, OnlyProtectedProgramsHoldIt) {
    // Looks for the text inside single lines, so a phrase broken across two lines would not be
    // found.
    const auto holds = [](const std::vector<std::string>& lines, std::string_view text) {
        return std::any_of(lines.begin(), lines.end(), [text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    for (AfterInstall after : {AfterInstall::DeleteInstaller, AfterInstall::KeepInstaller}) {
        const auto& open = CodeBlockLines(after, Protection::None);
        const auto& gated = CodeBlockLines(after, Protection::Password);
        for (std::string_view mark :
             {"GatePassword", "#+gate", "#-gate", "/*@GATE@*/", "type=\"password\""})
            EXPECT_FALSE(holds(open, mark)) << mark;
        EXPECT_TRUE(holds(gated, "function GateDerive("));
        EXPECT_TRUE(holds(gated, "type=\"password\""));
        // A protected program keeps the gate's code but not the marker that introduces it.
        EXPECT_FALSE(holds(gated, "#+gate"));
        EXPECT_FALSE(holds(gated, "IsGetRequest()) {"));
    }
    EXPECT_FALSE(holds(LargeProgramLines(Protection::None), "Gate"));
    EXPECT_TRUE(holds(LargeProgramLines(Protection::Password), "GateStep(false)"));
    EXPECT_FALSE(holds(LargeProgramLines(Protection::Password), "#-gate"));
}

// php -l on the protected programs as an installer carries them.
TEST(GateProgram, ProtectedProgramsParse) {
    TempDir dir;
    // No iteration count is passed, so this gate uses the default one. GateLine adds no line
    // ending, hence the CRLF here.
    const std::string gate =
        GateLine(MakePasswordGate("secret", std::string(kGateSaltBytes, 's'))) + "\r\n";
    const std::string head = JoinLines(ScriptHeaderLines()) + "\r\n" + ProjectNameLine("site") +
                             "\r\n" + FirstFileLine("index.php") + "\r\n";
    WriteFile(dir / "ordinary.php",
              head + gate +
                  JoinLines(CodeBlockLines(AfterInstall::DeleteInstaller, Protection::Password)));
    // This layout sets $AFTER_INSTALL before the gate line and ends with __halt_compiler(), where
    // PHP stops compiling.
    WriteFile(dir / "stepped.php", head + "$AFTER_INSTALL = 'delete';\r\n" + gate +
                                       JoinLines(LargeProgramLines(Protection::Password)) +
                                       "__halt_compiler();\r\n");
    for (const char* name : {"ordinary.php", "stepped.php"}) {
        // Starting at -1 makes the test fail if the command never reports a status. The lint only
        // parses, so neither installer is run.
        int status = -1;
        const std::string said = RunCommand("php -l " + ShellQuote(dir / name), &status);
        EXPECT_EQ(status, 0) << name << ": " << said;
    }
}

}  // namespace
}  // namespace quillpack::packaging
