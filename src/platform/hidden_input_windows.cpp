/*
 * Reads a line from the Windows console with its echo off, gathering UTF-16 units and converting
 * them to UTF-8 together once the console's former mode is back.
 */
#include "platform/hidden_input.h"

#include <windows.h>

#include <cstdio>

namespace quillpack::platform {

bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD before = 0;
    // Input redirected from a file or pipe has no console mode: the result is nullopt, though the
    // prompt is already written.
    if (!GetConsoleMode(input, &before))
        return std::nullopt;
    SetConsoleMode(input, (before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    // UTF-16 from the console, whatever its code page.
    std::wstring line;
    bool ended = false;
    for (;;) {
        wchar_t c;
        DWORD got = 0;
        if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0) {
            ended = true;
            break;
        }
        if (c == L'\n')
            break;
        if (c != L'\r')
            line += c;
    }
    SetConsoleMode(input, before);
    // The Enter typed was not echoed either, so the cursor still stands behind the prompt.
    std::fputs("\n", stderr);
    if (ended && line.empty())
        return std::nullopt;
    std::string utf8;
    // WideCharToMultiByte fails on a length of 0. Its first call only measures: "é", one unit,
    // needs 2 bytes.
    if (!line.empty()) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                             nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(),
                            size, nullptr, nullptr);
    }
    return utf8;
}

}  // namespace quillpack::platform
