// Writes the catalog template: every text of InterfaceTexts(), in its order.
//   quillpack-pot OUTPUT.pot
#include <fstream>
#include <iostream>
#include <sstream>

#include "localisation/interface_texts.h"
#include "localisation/po_text.h"
#include "packaging/settings.h"

namespace {

using quillpack::localisation::InterfaceText;
using quillpack::localisation::TextKind;

const char* KindNote(TextKind kind) {
    switch (kind) {
        case TextKind::FontName:
            return "font name: the shipped catalogs keep it";
        case TextKind::WebAddress:
            return "web address: the shipped catalogs keep it";
        case TextKind::ScriptHeader:
        case TextKind::CodeBlock:
            return "goes into every installer script as a whole line; the shipped catalogs "
                   "keep it";
        case TextKind::StepsText:
            return "goes into stepped installer scripts as a whole line: translate the texts in "
                   "quotes only, keep the code, the marks <!--QP-...--> and [ NOT OK - ABORTING ], "
                   "and write letters outside ASCII as HTML references (&auml;)";
        default:
            return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quillpack-pot OUTPUT.pot\n";
        return 2;
    }
    std::ostringstream out;
    out << "# Template of Quillpack's interface texts; made by the build target `pot`.\n"
           "# Each msgid is a whole text as the tool looks it up.\n"
           "#, fuzzy\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: Quillpack "
        << quillpack::packaging::kVersionText
        << "\\n\"\n"
           "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
           "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
           "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
           "\"Language: \\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const InterfaceText& entry : quillpack::localisation::InterfaceTexts()) {
        out << "\n#. " << entry.where << "\n";
        if (const char* note = KindNote(entry.kind))
            out << "#. " << note << "\n";
        const bool programText = entry.kind == TextKind::ScriptHeader ||
                                 entry.kind == TextKind::CodeBlock ||
                                 entry.kind == TextKind::StepsText;
        if (!programText && quillpack::localisation::IsCFormat(entry.text))
            out << "#, c-format\n";
        else if (entry.text.find('%') != std::string::npos)
            out << "#, no-c-format\n";
        out << quillpack::localisation::PoLine("msgid", entry.text) << "msgstr \"\"\n";
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::cerr << "quillpack-pot: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
