#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace quillpack::test {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
  protected:
    TempDir dir;
    TempDir scratch;

    // Every run reads the stored language from a settings folder of the test's own.
    // `runner` goes before the program, such as a command that changes the user.
    Outcome Cli(const std::string& args, const std::string& runner = "") {
        const std::string errPath = scratch / "stderr";
        Outcome outcome;
        outcome.out =
            RunCommand("XDG_CONFIG_HOME=" + ShellQuote(scratch / "config") + " " + runner + " " +
                           std::string(QUILLPACK_CLI) + " " + args + " 2>" + ShellQuote(errPath),
                       &outcome.status);
        outcome.err = ReadFile(errPath);
        return outcome;
    }
    std::string Dir() const { return ShellQuote(dir.str()); }
};

}  // namespace quillpack::test
