/*
 * Turns errno codes into readable reasons and file errors, and asks a terminal for its width; the
 * functions that read errno must run straight after the failed call, before another call
 * overwrites it.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_texts.h"

namespace quillpack::platform {

namespace {

// strerror_r comes in two forms; each overload takes the result of one.
[[maybe_unused]] const char* ReasonFrom(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ReasonFrom(const char* result, const char*) {
    return result;
}

}  // namespace

std::string SystemReason(unsigned long code) {
    char buffer[256] = {};
    const char* text =
        ReasonFrom(::strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer);
    // Without a usable text the number stands in, as in "error 9999".
    if (text == nullptr || *text == '\0')
        return "error " + std::to_string(code);
    return text;
}

std::string LastSystemReason() {
    return SystemReason(static_cast<unsigned long>(errno));
}

packaging::FileError SystemFileError(packaging::FileError::Kind kind, std::string path) {
    // Read before the lookup and string work below, which may change errno.
    const auto code = static_cast<unsigned long>(errno);
    return packaging::FileError::WithReason(kind, std::move(path), SystemReason(code));
}

std::optional<unsigned> TerminalColumns(int fd) {
    struct winsize size {};
    // A width of 0 means the terminal's size was never set, so it counts as unknown.
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return size.ws_col;
}

}  // namespace quillpack::platform
