#pragma once

#include <string>
#include <vector>

#include "localisation/translator.h"
#include "packaging/code_block.h"
#include "packaging/packing_job.h"

namespace quillpack::localisation {

// Lines as the window holds the script header and the code block: each non-empty line
// through the lookup, in 8-bit text, joined with CR LF after each.
std::string TranslatedLines(const std::vector<std::string>& lines, Translator& translator);

// The installer's lines as the translator's active language gives them, for a packing job.
packaging::InstallerLines InstallerLinesIn(Translator& translator);

// The script header and the code block as the active language gives them.
std::string TranslatedScriptHeader(Translator& translator);
std::string TranslatedCodeBlock(
    Translator& translator,
    packaging::AfterInstall after = packaging::AfterInstall::DeleteInstaller);

}  // namespace quillpack::localisation
