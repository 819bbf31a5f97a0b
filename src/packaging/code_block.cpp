#include "code_block.h"

namespace quillpack {

const std::vector<std::string>& CodeBlockLines() {
    static const std::vector<std::string> lines;
    return lines;
}

}  // namespace quillpack
