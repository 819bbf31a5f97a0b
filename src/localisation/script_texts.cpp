#include "localisation/script_texts.h"

#include "packaging/code_block.h"
#include "packaging/installer_format.h"
#include "platform/text_encoding.h"

namespace quillpack::localisation {

std::string TranslatedLines(const std::vector<std::string>& lines, Translator& translator) {
    std::vector<std::string> translated;
    translated.reserve(lines.size());
    for (const std::string& line : lines) {
        // The lookup works on UTF-8, so the conversion to native text has to follow it. Empty
        // lines are kept to preserve the line count.
        translated.push_back(line.empty() ? line
                                          : platform::Utf8ToNative(translator.Translate(line)));
    }
    return packaging::JoinLines(translated);
}

packaging::InstallerLines InstallerLinesIn(Translator& translator) {
    return [&translator](const std::vector<std::string>& lines) {
        return TranslatedLines(lines, translator);
    };
}

std::string TranslatedScriptHeader(Translator& translator) {
    return TranslatedLines(packaging::ScriptHeaderLines(), translator);
}

std::string TranslatedCodeBlock(Translator& translator, packaging::AfterInstall after) {
    return TranslatedLines(packaging::CodeBlockLines(after), translator);
}

}  // namespace quillpack::localisation
