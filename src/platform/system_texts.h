#pragma once

#include <optional>
#include <string>

#include "packaging/file_error.h"

namespace quillpack::platform {

// The system's own words for an error code (errno on POSIX, GetLastError() on Windows), in
// UTF-8, without a full stop or line end at the end: "Permission denied".
std::string SystemReason(unsigned long code);
// The same for the code the calling thread's last failed call left.
std::string LastSystemReason();

// False, for a call that failed with the error `code`; its reason goes where `reason` points,
// if it does.
inline bool FailedWith(unsigned long code, std::string* reason) {
    if (reason != nullptr)
        *reason = SystemReason(code);
    return false;
}

// The failure of the system call just made (errno, GetLastError()), with its reason.
packaging::FileError SystemFileError(packaging::FileError::Kind kind, std::string path);

// The columns of the terminal or console that the descriptor writes to; nullopt when it
// writes to none, or the system cannot tell.
std::optional<unsigned> TerminalColumns(int fd);

}  // namespace quillpack::platform
