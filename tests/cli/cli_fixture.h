#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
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
                           ShellQuote(Program(runner)) + " " + args + " 2>" + ShellQuote(errPath),
                       &outcome.status);
        outcome.err = ReadFile(errPath);
        return outcome;
    }
    std::string Dir() const { return ShellQuote(dir.str()); }

    // The runner that makes root an unprivileged user; empty for any other user.
    static std::string AsOtherUser() {
        return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    }

  private:
    // The program as `runner` starts it: a copy in a folder anyone may enter, since the
    // checkout may lie in one that the runner's user cannot (a home folder of mode 0700).
    std::string Program(const std::string& runner) {
        if (runner.empty())
            return QUILLPACK_CLI;
        if (!reachable_) {
            namespace fsys = std::filesystem;
            reachable_ = std::make_unique<TempDir>(fsys::path("/tmp"));
            fsys::copy_file(QUILLPACK_CLI, reachable_->path() / "quillpack-cli");
            fsys::permissions(reachable_->path(), fsys::perms::owner_all | fsys::perms::group_read |
                                                      fsys::perms::group_exec |
                                                      fsys::perms::others_read |
                                                      fsys::perms::others_exec);
        }
        return *reachable_ / "quillpack-cli";
    }
    std::unique_ptr<TempDir> reachable_;
};

}  // namespace quillpack::test
