#include <iostream>

#include "cli/cli.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The log and the messages are UTF-8; the console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillpack::cli::Run(args, std::cout, std::cerr);
}
