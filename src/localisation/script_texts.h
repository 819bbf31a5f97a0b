#pragma once

#include <optional>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "packaging/code_block.h"
#include "packaging/password_gate.h"

namespace quillpack::localisation {

// Lines as the window holds the script header and the code block: each non-empty line
// through the lookup, in 8-bit text, joined with CR LF after each.
std::string TranslatedLines(const std::vector<std::string>& lines, Translator& translator);

// The script header and the code block as the active language gives them.
std::string TranslatedScriptHeader(Translator& translator);
std::string TranslatedCodeBlock(
    Translator& translator,
    packaging::AfterInstall after = packaging::AfterInstall::DeleteInstaller);

// The programs as a run writes them: with a gate, its line first, then the program that asks
// for the password; without one, the program as ever. The code block ends the ordinary layout,
// the large program follows the stepped layouts' project variables.
// `compress`: the programs of compressed installers, which inflate what they write.
std::string TranslatedCodeBlock(Translator& translator, packaging::AfterInstall after,
                                const std::optional<packaging::PasswordGate>& gate,
                                bool compress = false);
std::string TranslatedLargeProgram(Translator& translator,
                                   const std::optional<packaging::PasswordGate>& gate,
                                   bool compress = false);

}  // namespace quillpack::localisation
