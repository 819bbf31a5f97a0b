#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quillpack::cli {

// Runs the command line with its arguments (without the program name). Returns the exit
// status: 0 written, 1 a file-system failure, 2 bad input or usage.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quillpack::cli
