#include "packaging/code_block.h"

#include "packaging/code_block_source.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

const std::vector<std::string>& CodeBlockLines(AfterInstall after, Protection protection) {
    using enum AfterInstall;
    using enum Protection;
    static const std::vector<std::string> deleting =
        AssembledProgramLines(kCodeBlockSource, DeleteInstaller, None);
    static const std::vector<std::string> keeping =
        AssembledProgramLines(kCodeBlockSource, KeepInstaller, None);
    static const std::vector<std::string> deletingProtected =
        AssembledProgramLines(kCodeBlockSource, DeleteInstaller, Password);
    static const std::vector<std::string> keepingProtected =
        AssembledProgramLines(kCodeBlockSource, KeepInstaller, Password);
    if (protection == Password)
        return after == KeepInstaller ? keepingProtected : deletingProtected;
    return after == KeepInstaller ? keeping : deleting;
}

}  // namespace quillpack::packaging
