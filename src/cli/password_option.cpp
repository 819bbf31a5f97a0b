/*
 * Gets a password from the first line of a file or from two matching entries on the terminal. Both
 * routes return either the password or a translated message, so a caller tests the optional first.
 * A FileError while opening or reading sets fileFailure; an empty password or two that differ
 * leave it false.
 */
#include "cli/password_option.h"

#include <memory>

#include "localisation/interface_texts.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "platform/hidden_input.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

namespace texts = localisation::texts;
using packaging::FillIn;

namespace {

// Passwords are short: more than this is not a password file.
constexpr std::size_t kMostRead = 64 * 1024;

}  // namespace

PasswordInput PasswordFromFile(const std::string& path, const Translate& translate) {
    platform::NativeFileSystem fs;
    std::string text;
    try {
        std::unique_ptr<packaging::ByteSource> source = fs.OpenRead(path);
        char buffer[4096];
        // One chunk may carry later lines as well; the cut after the loop drops them.
        while (text.find('\n') == std::string::npos && text.size() < kMostRead) {
            const std::size_t got = source->Read(buffer, sizeof buffer);
            if (got == 0)
                break;
            text.append(buffer, got);
        }
    } catch (const packaging::FileError& error) {
        std::string message =
            FillIn(translate(error.messageTemplate()), platform::NativeToUtf8(error.path()));
        if (!error.reason().empty())
            message += ": " + error.reason();
        return {std::nullopt, message, true};
    }
    // Without a newline, find gives npos and the whole text stays. "abc\r\n" becomes "abc\r" here
    // and "abc" in the next step.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    // Stripped before the empty test, so a file holding only the mark is refused too.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (text.empty())
        return {std::nullopt,
                FillIn(translate(texts::kCliPasswordFileEmpty), platform::NativeToUtf8(path))};
    return {std::move(text), {}};
}

PasswordInput AskPassword(const Translate& translate) {
    if (!platform::StandardInputIsTerminal())
        return {std::nullopt, translate(texts::kCliPasswordNoTerminal)};
    const std::optional<std::string> first =
        platform::ReadHiddenLine(translate(texts::kCliPasswordPrompt));
    if (!first || first->empty())
        return {std::nullopt, translate(texts::kCliPasswordEmpty)};
    const std::optional<std::string> second =
        platform::ReadHiddenLine(translate(texts::kCliPasswordRepeat));
    // A repeat that yields no line is reported as a mismatch.
    if (!second || *second != *first)
        return {std::nullopt, translate(texts::kCliPasswordsDiffer)};
    return {*first, {}};
}

}  // namespace quillpack::cli
