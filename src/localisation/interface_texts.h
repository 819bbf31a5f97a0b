#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/run_texts.h"

// Every fixed text of the interface, in English, as the translation lookup sees it: the rows
// of interface_texts.def, and the compile run's of packaging/run_texts.def. The catalog
// template (target `pot`) is written from those rows, so a text used elsewhere should be taken
// from here.
namespace quillpack::localisation::texts {

#define QUILLPACK_TEXT(name, kind, english, note) inline constexpr char name[] = english;
#include "localisation/interface_texts.def"
#undef QUILLPACK_TEXT

// In the main window's caption, where the version goes.
inline constexpr char kVersionPlaceholder[] = "%ver";
// The About message's second line; the whole message is AboutMessage().
inline constexpr char kAboutMaker[] = "Made by Tallowmere, 2026";
// The four sponsored addresses, one drawn at each start; web addresses are not translated
// by the shipped catalogs, but they pass through the lookup like any caption.
inline constexpr std::array<const char*, 4> kSponsoredAddresses = {
    "https://example.com/", "https://example.net/", "https://example.org/",
    "https://sponsor.example/"};

// The compile run's input messages, log lines and file errors are the packaging core's own.
using namespace packaging::texts;

}  // namespace quillpack::localisation::texts

namespace quillpack::localisation {

// The About message, one key of four LF-separated lines: the product, its maker and year, an
// empty line, the product page address with each "&" doubled for the message dialog.
std::string AboutMessage();

// What a text is, for the catalog template and for what the shipped catalogs translate.
enum class TextKind {
    Interface,     // captions, hints, menus, messages, log lines
    Framework,     // the framework's own messages
    Toolkit,       // the toolkit's own dialog texts, reached through its translator
    FontName,      // kept as they are by the shipped catalogs
    WebAddress,    // likewise
    ScriptHeader,  // lines of every installer script; likewise
    CodeBlock,     // likewise
    StepsText,     // a line of the stepped installer's alone that shows a text: translated
};

struct InterfaceText {
    std::string text;
    TextKind kind;
    std::string where;  // a note for translators
};

// Every text that passes through the lookup, each once, in a stable order.
std::vector<InterfaceText> InterfaceTexts();

// Whether a program line shows the person who installs a text (a literal of three words or
// more), other than one that it looks for in PHP's messages (strpos) or PHP that it holds.
bool ShowsText(std::string_view line);

// Whether the shipped catalogs translate texts of this kind.
bool ShippedCatalogsTranslate(TextKind kind);

// Whether a text has printf-style conversions that a translation must keep.
bool IsCFormat(const std::string& text);

}  // namespace quillpack::localisation
