#include "localisation/interface_texts.h"

#include <set>

#include "packaging/code_block.h"
#include "packaging/compressed_program.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/settings.h"

namespace quillpack::localisation {

using namespace packaging;

// The message is composed here, in one place, because the whole result is the lookup key: a caller
// that built it with single ampersands would ask for a key the list does not hold.
std::string AboutMessage() {
    std::string address;
    for (const char* c = kProductPageAddress; *c != '\0'; ++c) {
        address += *c;
        // The ampersand is already copied at this point, so this adds the second one: "a=1&b=2"
        // becomes "a=1&&b=2".
        if (*c == '&')
            address += '&';
    }
    // The first literal is wrapped in std::string because two character pointers cannot be added.
    return std::string("Quillpack\n") + texts::kAboutMaker + "\n\n" + address;
}

std::vector<InterfaceText> InterfaceTexts() {
    using namespace texts;
    std::vector<InterfaceText> list;
    std::set<std::string> seen;
    auto add = [&](std::string text, TextKind kind, const char* where) {
        if (!text.empty() && seen.insert(text).second)
            list.push_back({std::move(text), kind, where});
    };
#define QUILLPACK_TEXT(name, kind, english, note) add(texts::name, TextKind::kind, note);
#include "localisation/interface_texts.def"
    add(AboutMessage(), TextKind::Interface, "About message: keep the address unchanged");
#include "packaging/run_texts.def"
#undef QUILLPACK_TEXT

    // What the toolkit's file dialog and message boxes ask for; & marks the access key.
    for (const char* text : {"Open",
                             "&Open",
                             "Look in:",
                             "File &name:",
                             "Files of type:",
                             "Back",
                             "Forward",
                             "Parent Directory",
                             "Create New Folder",
                             "List View",
                             "Detail View",
                             "Go back",
                             "Go forward",
                             "Go to the parent directory",
                             "Create a New Folder",
                             "Change to list view mode",
                             "Change to detail view mode",
                             "Sidebar",
                             "List of places and bookmarks",
                             "Files",
                             "All Files (*)",
                             "&Rename",
                             "&Delete",
                             "Show &hidden files",
                             "&New Folder",
                             "Name",
                             "Size",
                             "Type",
                             "Date Modified",
                             "Computer",
                             "Drive",
                             "Folder"})
        add(text, TextKind::Toolkit, "file dialog of the toolkit");

    for (const char* address : kSponsoredAddresses)
        add(address, TextKind::WebAddress, "main window: sponsored link");

    for (const std::string& line : ScriptHeaderLines())
        add(line, TextKind::ScriptHeader, "installer script: header line");
    // Every program a build writes: each line goes through the catalogs.
    for (AfterInstall after : {AfterInstall::DeleteInstaller, AfterInstall::KeepInstaller}) {
        for (Protection protection : {Protection::None, Protection::Password}) {
            for (const std::string& line : CodeBlockLines(after, protection))
                add(line, TextKind::CodeBlock, "installer script: program line");
            for (const std::string& line : CompressedCodeBlockLines(after, protection))
                add(line, TextKind::CodeBlock, "compressed installer script: program line");
        }
    }
    // The stepped program's own lines that show a text are translated; those it shares with
    // the ordinary program, listed above, stay as the ordinary installer has them.
    const auto stepped = [](const std::string& line) {
        return ShowsText(line) ? TextKind::StepsText : TextKind::CodeBlock;
    };
    for (Protection protection : {Protection::None, Protection::Password}) {
        for (const std::string& line : LargeProgramLines(protection))
            add(line, stepped(line), "stepped installer script: program line");
        for (const std::string& line : CompressedLargeProgramLines(protection))
            add(line, stepped(line), "compressed stepped installer script: program line");
    }
    return list;
}

bool ShowsText(std::string_view line) {
    if (line.find("strpos(") != std::string_view::npos ||
        line.find("<?php") != std::string_view::npos)
        return false;
    char quote = 0;
    int words = 0;  // of the literal's current run of words
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == 0) {
            if (c == '\'' || c == '"')
                quote = c, words = 0, inWord = false;
            continue;
        }
        if (c == '\\') {
            ++i;
            inWord = false;
            continue;
        }
        if (c == quote) {
            quote = 0;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && !inWord) {
            inWord = true;
            if (++words >= 3)
                return true;
        } else if (!letter && inWord) {
            inWord = false;
            // Words run on through one blank only.
            if (c != ' ' || i + 1 >= line.size() || line[i + 1] == ' ')
                words = 0;
        } else if (!letter) {
            words = 0;
        }
    }
    return false;
}

bool ShippedCatalogsTranslate(TextKind kind) {
    return kind == TextKind::Interface || kind == TextKind::Framework ||
           kind == TextKind::Toolkit || kind == TextKind::StepsText;
}

// Looks for %s and %d directly after the percent sign; a form with a width or precision, such as
// "%5d", is not recognised.
bool IsCFormat(const std::string& text) {
    // Each step skips two characters, so an escaped percent sign is passed as a pair: in "%%s" the
    // search goes on at the "s" and the result is false. The size test ends the loop at a "%" that
    // is the last character, before text[at + 1] is read.
    for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size();
         at = text.find('%', at + 2)) {
        if (text[at + 1] == 's' || text[at + 1] == 'd')
            return true;
    }
    return false;
}

}  // namespace quillpack::localisation
