#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillpack::localisation {

// The entries of a language list file, in UTF-8, from the file's bytes. The first bytes
// choose the character set: FF FE UTF-16 little-endian, FE FF UTF-16 big-endian, EF BB BF
// UTF-8 (the mark skipped); anything else is the system's 8-bit text. A line ends at CR LF,
// CR, LF or U+2028; each line is one entry, an empty one included, but a break at the very
// end adds none. A NUL ends the text. Entries are kept as written: nothing is trimmed,
// sorted, removed or read as a comment. Bytes that are no text become U+FFFD.
std::vector<std::string> ParseLanguageList(std::string_view bytes);

// Where the language chooser reads its list: "lang.lst" in the program's data folder.
std::string LanguageListPath();

// The entries of the file at `path`, read in full. Throws packaging::FileError(CannotOpen)
// when the file is missing or cannot be read.
std::vector<std::string> ReadLanguageList(const std::string& path);

}  // namespace quillpack::localisation
