#pragma once

#include <string>
#include <vector>

#include "packaging/code_block.h"

namespace quillpack::packaging {

// The programs of compressed installers, one entry per line, without line ends and
// untranslated: the ordinary and the stepped program, each with the inflater and the reading
// of deflated entries put in, and a line on the page that says which inflater the server uses.
// Uncompressed installers keep their programs unchanged.
const std::vector<std::string>& CompressedCodeBlockLines(
    AfterInstall after = AfterInstall::DeleteInstaller, Protection protection = Protection::None);
const std::vector<std::string>& CompressedLargeProgramLines(
    Protection protection = Protection::None);

}  // namespace quillpack::packaging
