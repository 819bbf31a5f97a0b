#pragma once

#include <string>

namespace quillpack::localisation {

// One keyword line of a PO file, such as msgid "text", with its line end; a text of several
// lines is written one line to a quoted piece, as msgmerge does.
std::string PoLine(const char* keyword, const std::string& text);

}  // namespace quillpack::localisation
