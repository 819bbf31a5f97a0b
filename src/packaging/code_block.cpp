#include "packaging/code_block.h"

#include "packaging/code_block_source.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

const std::vector<std::string>& CodeBlockLines(AfterInstall after, Protection protection) {
    using enum AfterInstall;
    using enum Protection;
    static const std::vector<std::string> deleting =
        AssembledProgramLines(kCodeBlockSource, {None}, DeleteInstaller);
    static const std::vector<std::string> keeping =
        AssembledProgramLines(kCodeBlockSource, {None}, KeepInstaller);
    static const std::vector<std::string> deletingProtected =
        AssembledProgramLines(kCodeBlockSource, {Password}, DeleteInstaller);
    static const std::vector<std::string> keepingProtected =
        AssembledProgramLines(kCodeBlockSource, {Password}, KeepInstaller);
    if (protection == Password)
        return after == KeepInstaller ? keepingProtected : deletingProtected;
    return after == KeepInstaller ? keeping : deleting;
}

}  // namespace quillpack::packaging
