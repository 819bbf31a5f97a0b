#include <iostream>

#include "cli/cli.h"

#ifdef _WIN32
#include "platform/windows_process_text.h"
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    // The 8-bit argv spells only what the ANSI code page holds; the wide command line has every
    // name. The log and the messages are UTF-8, shown on a console as text.
    const std::vector<std::string> args = quillpack::platform::CommandLineArguments();
    const quillpack::platform::ConsoleText console;
#else
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    return quillpack::cli::Run(args, std::cout, std::cerr);
}
