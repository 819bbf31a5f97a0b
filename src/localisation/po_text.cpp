#include "po_text.h"

#include <cstdio>

namespace quillpack::localisation {

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char octal[5];
                    std::snprintf(octal, sizeof octal, "\\%03o", c);
                    out += octal;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::string PoLine(const char* keyword, const std::string& text) {
    const std::size_t firstBreak = text.find('\n');
    if (firstBreak == std::string::npos || firstBreak == text.size() - 1)
        return std::string(keyword) + " " + Quoted(text) + "\n";
    std::string out = std::string(keyword) + " \"\"\n";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        out += Quoted(text.substr(start, end - start)) + "\n";
        start = end;
    }
    return out;
}

}  // namespace quillpack::localisation
