/*
 * Words Windows error codes as UTF-8 reasons, builds file errors from the last one, and measures
 * the width of a console window.
 */
#include <io.h>
#include <windows.h>

#include "platform/system_texts.h"
#include "platform/text_encoding.h"

namespace quillpack::platform {

std::string SystemReason(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast and the
    // LocalFree; inserts stay unexpanded because no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr)
        ::LocalFree(text);
    // The system's texts end in a full stop and a line end.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "error " + std::to_string(code);
    return Utf8FromWide(wide);
}

std::string LastSystemReason() {
    return SystemReason(::GetLastError());
}

packaging::FileError SystemFileError(packaging::FileError::Kind kind, std::string path) {
    // Read before anything else, since later calls may overwrite the thread's last error.
    const auto code = ::GetLastError();
    return packaging::FileError::WithReason(kind, std::move(path), SystemReason(code));
}

std::optional<unsigned> TerminalColumns(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info))
        return std::nullopt;
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0)
        return std::nullopt;
    return static_cast<unsigned>(columns);
}

}  // namespace quillpack::platform
