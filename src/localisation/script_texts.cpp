#include "localisation/script_texts.h"

#include "packaging/code_block.h"
#include "packaging/compressed_program.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "platform/text_encoding.h"

namespace quillpack::localisation {

std::string TranslatedLines(const std::vector<std::string>& lines, Translator& translator) {
    std::vector<std::string> translated;
    translated.reserve(lines.size());
    for (const std::string& line : lines) {
        translated.push_back(line.empty() ? line
                                          : platform::Utf8ToNative(translator.Translate(line)));
    }
    return packaging::JoinLines(translated);
}

std::string TranslatedScriptHeader(Translator& translator) {
    return TranslatedLines(packaging::ScriptHeaderLines(), translator);
}

std::string TranslatedCodeBlock(Translator& translator, packaging::AfterInstall after) {
    return TranslatedLines(packaging::CodeBlockLines(after), translator);
}

namespace {

std::string Gated(const std::optional<packaging::PasswordGate>& gate, std::string program) {
    if (!gate)
        return program;
    return packaging::GateLine(*gate) + std::string(packaging::kCrLf) + program;
}

packaging::Protection ProtectionOf(const std::optional<packaging::PasswordGate>& gate) {
    return gate ? packaging::Protection::Password : packaging::Protection::None;
}

}  // namespace

std::string TranslatedCodeBlock(Translator& translator, packaging::AfterInstall after,
                                const std::optional<packaging::PasswordGate>& gate, bool compress) {
    const packaging::Protection protection = ProtectionOf(gate);
    return Gated(gate,
                 TranslatedLines(compress ? packaging::CompressedCodeBlockLines(after, protection)
                                          : packaging::CodeBlockLines(after, protection),
                                 translator));
}

std::string TranslatedLargeProgram(Translator& translator,
                                   const std::optional<packaging::PasswordGate>& gate,
                                   bool compress) {
    const packaging::Protection protection = ProtectionOf(gate);
    return Gated(gate, TranslatedLines(compress ? packaging::CompressedLargeProgramLines(protection)
                                                : packaging::LargeProgramLines(protection),
                                       translator));
}

}  // namespace quillpack::localisation
