#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillpack::cli {

// The installer's password as --password-file or --ask-password give it: its bytes, or the
// message (translated, filled in) that says why there is none.
struct PasswordInput {
    std::optional<std::string> password;
    std::string problem;
    bool fileFailure = false;  // a file that could not be read, rather than bad input
};

using Translate = std::function<std::string(std::string_view)>;

// The first line of the file, without its line end (and without the byte-order mark an editor
// may put first); never empty.
PasswordInput PasswordFromFile(const std::string& path, const Translate& translate);
// Asked twice on the terminal, unseen; refused where standard input is no terminal.
PasswordInput AskPassword(const Translate& translate);

}  // namespace quillpack::cli
