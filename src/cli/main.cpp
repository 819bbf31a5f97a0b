#include <iostream>

#include "cli/cli.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The log and the messages are UTF-8; the console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
#endif
    return quillpack::cli::Run(
        args, std::cout, std::cerr,
        terminal ? quillpack::cli::Output::Terminal : quillpack::cli::Output::Log);
}
