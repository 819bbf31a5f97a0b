/*
 * Writes a keyword with its quoted text, on one line unless a line break occurs before the text's
 * end.
 */
#include "localisation/po_text.h"

#include "platform/c_quoted.h"

namespace quillpack::localisation {

namespace {

std::string Quoted(const std::string& text) {
    return platform::CQuoted(text, platform::ControlEscape::Octal);
}

}  // namespace

std::string PoLine(const char* keyword, const std::string& text) {
    const std::size_t firstBreak = text.find('\n');
    if (firstBreak == std::string::npos || firstBreak == text.size() - 1)
        return std::string(keyword) + " " + Quoted(text) + "\n";
    std::string out = std::string(keyword) + " \"\"\n";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The break stays with the piece it ends: "a\nb" gives an empty string, then "a\n" and "b"
        // on lines of their own.
        end = end == std::string::npos ? text.size() : end + 1;
        out += Quoted(text.substr(start, end - start)) + "\n";
        start = end;
    }
    return out;
}

}  // namespace quillpack::localisation
