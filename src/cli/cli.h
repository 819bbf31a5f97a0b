#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quillpack::cli {

// What standard output is: a terminal gets one progress line instead of two lines a file.
enum class Output { Log, Terminal };

// Runs the command line with its arguments (without the program name). Returns the exit
// status: 0 written, 1 a file-system failure, 2 bad input or usage.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        Output output = Output::Log);

}  // namespace quillpack::cli
