#include <iostream>

#include "cli/cli.h"
#include "platform/allocator.h"

#ifdef _WIN32
#include <io.h>

#include "platform/windows_process_text.h"
#else
#include <unistd.h>
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    quillpack::platform::ReturnLargeBlocksWhenFreed();
#ifdef _WIN32
    // The 8-bit argv spells only what the ANSI code page holds; the wide command line has every
    // name. The log and the messages are UTF-8, shown on a console as text.
    quillpack::platform::EndProcessOnCrash("quillpack-cli");
    const std::vector<std::string> args = quillpack::platform::CommandLineArguments();
    const quillpack::platform::ConsoleText console;
    const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
#endif
    return quillpack::cli::Run(
        args, std::cout, std::cerr,
        terminal ? quillpack::cli::Output::Terminal : quillpack::cli::Output::Log);
}
