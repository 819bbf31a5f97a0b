#pragma once

#include <string>
#include <vector>

namespace quillpack::packaging {

// The program that ends every installer script, one entry per line, without line ends and
// untranslated.
const std::vector<std::string>& CodeBlockLines();

}  // namespace quillpack::packaging
