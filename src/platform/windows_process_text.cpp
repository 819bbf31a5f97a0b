/*
 * Turns the process's wide command line into UTF-8 arguments, shows UTF-8 stream output on a
 * Windows console as wide text, and ends a crashing process with a one-line message. Streamed
 * bytes gather in pending_ until a line end, a flush or a large backlog sends them through Pass to
 * the writer. ConsoleText swaps such buffers into std::cout and std::cerr and later restores the
 * old ones. EndProcessOnCrash prepares the text that the crash filter completes.
 */
#include "platform/windows_process_text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <iostream>

#include "platform/text_encoding.h"

namespace quillpack::platform {

namespace {

// Enough gathered text to pass on without waiting for a line end.
constexpr std::size_t kPassAt = 4096;

// The length of `text` without a character that its last bytes only begin.
std::size_t WholeCharacters(std::string_view text) {
    // Walks back over at most four bytes to the last lead byte and compares the length it
    // announces with the bytes present. After E2 82 the lead is found at back = 2 and announces 3,
    // so size - 2 is returned; once the third byte is there, size is.
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 4); ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead lies further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back && byte < 0xF8 ? size - back : size;
    }
    return size;  // no lead byte near the end: nothing is waiting for more
}

void WriteToConsole(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 15));
        DWORD put = 0;
        // A call may take fewer units than asked, so the loop goes on behind the ones written;
        // stopping at zero keeps it from spinning for ever.
        if (!::WriteConsoleW(console, text.data(), ask, &put, nullptr) || put == 0)
            return;  // nowhere else to say so
        text.remove_prefix(put);
    }
}

// A buffer for `stream` when its handle is a console, nullptr otherwise.
std::unique_ptr<WideTextBuffer> ConsoleBufferFor(DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return nullptr;
    return std::make_unique<WideTextBuffer>(
        [handle](std::wstring_view text) { WriteToConsole(handle, text); });
}

// Made before any crash: the filter runs on a process whose heap may be broken.
char crashLine[512];
std::size_t crashPrefix = 0;

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* crash) {
    const DWORD code = crash->ExceptionRecord->ExceptionCode;
    constexpr char kDigits[] = "0123456789ABCDEF";
    char* at = crashLine + crashPrefix;
    for (int shift = 28; shift >= 0; shift -= 4)
        *at++ = kDigits[(code >> shift) & 0xF];
    constexpr std::string_view kRest =
        "); files ending in .~tmp may be left in the project folder\r\n";
    at = std::copy(kRest.begin(), kRest.end(), at);
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), crashLine, static_cast<DWORD>(at - crashLine),
                &put, nullptr);
    ::TerminateProcess(::GetCurrentProcess(), code == 0 ? 1 : code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void EndProcessOnCrash(std::string_view program) {
    constexpr std::string_view kMiddle = ": crashed (exception ";
    // The 128 chars kept back have to hold the 21 of kMiddle, 8 hex digits and the 60 of the
    // filter's closing text, since the filter copies without a bounds check.
    program = program.substr(0, sizeof crashLine - 128);
    char* at = std::copy(program.begin(), program.end(), crashLine);
    at = std::copy(kMiddle.begin(), kMiddle.end(), at);
    crashPrefix = static_cast<std::size_t>(at - crashLine);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(EndOnCrash);
}

std::vector<std::string> ArgumentsOf(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(commandLine.c_str(), &count);
    if (words == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8FromWide(words[i]));
    ::LocalFree(words);
    return arguments;
}

std::vector<std::string> CommandLineArguments() {
    return ArgumentsOf(::GetCommandLineW());
}

WideTextBuffer::int_type WideTextBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    PassLines();
    return c;
}

std::streamsize WideTextBuffer::xsputn(const char* text, std::streamsize n) {
    pending_.append(text, static_cast<std::size_t>(n));
    PassLines();
    return n;
}

int WideTextBuffer::sync() {
    // A flush passes on an unfinished line too, but a cut character stays in pending_ for the next
    // write.
    Pass(WholeCharacters(pending_));
    return 0;
}

void WideTextBuffer::Pass(std::size_t bytes) {
    if (bytes == 0)
        return;
    const std::wstring wide = WideFromUtf8(std::string_view(pending_).substr(0, bytes));
    pending_.erase(0, bytes);
    write_(wide);
}

void WideTextBuffer::PassLines() {
    // A newline byte is never part of a longer UTF-8 character, so the cut behind the last one
    // splits nothing: "ab\ncd" passes three bytes and keeps "cd".
    const std::size_t lineEnd = pending_.rfind('\n');
    if (lineEnd != std::string::npos)
        Pass(lineEnd + 1);
    else if (pending_.size() >= kPassAt)
        Pass(WholeCharacters(pending_));
}

ConsoleText::ConsoleText()
    : out_(ConsoleBufferFor(STD_OUTPUT_HANDLE)), err_(ConsoleBufferFor(STD_ERROR_HANDLE)) {
    if (out_) {
        // Flushed first, so that text already held by the old buffer comes out ahead of the new
        // output.
        std::cout.flush();
        plainOut_ = std::cout.rdbuf(out_.get());
    }
    if (err_) {
        std::cerr.flush();
        plainErr_ = std::cerr.rdbuf(err_.get());
    }
}

ConsoleText::~ConsoleText() {
    if (out_) {
        // The stream must let go of out_ before the members are destroyed; out_ then passes on any
        // bytes this flush held back.
        std::cout.flush();
        std::cout.rdbuf(plainOut_);
    }
    if (err_) {
        std::cerr.flush();
        std::cerr.rdbuf(plainErr_);
    }
}

}  // namespace quillpack::platform
