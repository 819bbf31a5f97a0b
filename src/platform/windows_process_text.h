#pragma once

#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace quillpack::platform {

// The arguments of a command line after the program's own name, in UTF-8: the 8-bit argv
// holds only what the ANSI code page can spell.
std::vector<std::string> ArgumentsOf(const std::wstring& commandLine);
// The arguments this process was started with.
std::vector<std::string> CommandLineArguments();

// From the call on, a crash ends the process at once with the exception's code as its status,
// never 0, after "PROGRAM: crashed (exception CODE); ..." on the standard error: no debugger
// or report dialog keeps a script waiting, and the temporaries it may leave are named.
void EndProcessOnCrash(std::string_view program);

// UTF-8 written as wide text. A console shows bytes in its own code page, which most names
// are not in; a character cut between two writes waits for its last byte.
class WideTextBuffer final : public std::streambuf {
  public:
    using Writer = std::function<void(std::wstring_view)>;
    explicit WideTextBuffer(Writer write) : write_(std::move(write)) {}
    ~WideTextBuffer() override { Pass(pending_.size()); }
    WideTextBuffer(const WideTextBuffer&) = delete;
    WideTextBuffer& operator=(const WideTextBuffer&) = delete;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize n) override;
    int sync() override;

  private:
    void Pass(std::size_t bytes);
    // Passes on every whole character at a line end, or once much has gathered.
    void PassLines();

    Writer write_;
    std::string pending_;
};

// While it lives, std::cout and std::cerr write to the console as wide text where they lead
// to one; redirected to a file or a pipe, they stay UTF-8 bytes.
class ConsoleText {
  public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

  private:
    std::unique_ptr<WideTextBuffer> out_, err_;
    std::streambuf* plainOut_ = nullptr;
    std::streambuf* plainErr_ = nullptr;
};

}  // namespace quillpack::platform
