// The ordinary installer, byte for byte as this version has always written it, for a small
// fixed tree in every shipped language, keeping and deleting itself: golden/ holds the bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_fixture.h"

namespace quillpack::test {
namespace {

// The codes of lang.lst beside the program, and the untranslated texts ("").
std::vector<std::string> ShippedLanguages() {
    std::vector<std::string> codes = {""};
    std::ifstream list(std::filesystem::path(QUILLPACK_CLI).parent_path() / "lang.lst");
    for (std::string code; std::getline(list, code);) {
        if (!code.empty())
            codes.push_back(code);
    }
    return codes;
}

TEST_F(CliTest, TheOrdinaryInstallerIsTheGoldenOneInEveryShippedLanguage) {
    WriteFile(dir / "index.php", "<?php echo \"hi\";\n");
    WriteFile(dir / "sub/style.css", "body{}\r\n");
    WriteFile(dir / "sub/b.bin", std::string("\0\1\2binary\xff", 10));
    std::filesystem::create_directory(dir.path() / "empty");
    const std::vector<std::string> languages = ShippedLanguages();
    ASSERT_GE(languages.size(), 3u);
    for (const char* after : {"delete", "keep"}) {
        const std::string golden =
            ReadFile(std::string(QUILLPACK_GOLDEN) + "/ordinary-" + after + ".golden");
        ASSERT_FALSE(golden.empty());
        for (const std::string& language : languages) {
            SCOPED_TRACE(std::string(after) + " " + (language.empty() ? "untranslated" : language));
            const std::string output = scratch / ("out-" + language + after);
            std::filesystem::create_directory(output);
            const Outcome run =
                Cli(Dir() + " --name site --first-file index.php --sorted --output " +
                    ShellQuote(output) + (language.empty() ? "" : " --lang " + language) +
                    (std::string(after) == "keep" ? " --keep-installer" : ""));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(ReadFile(output + "/site_qLp.php") == golden)
                << "differs from golden/ordinary-" << after << ".golden";
        }
    }
}

}  // namespace
}  // namespace quillpack::test
