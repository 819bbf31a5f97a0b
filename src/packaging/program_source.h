#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"

namespace quillpack::packaging {

// The lines of one of the installer's PHP sources (installer/*.php) as a program carries
// them, without line ends: the opening "<?php" line, which is there for editors and `php -l`,
// and the notes for the source's reader are left out. A note is a line whose text after any
// tabs begins with "#" or "//": no note ships to a server, whichever program it is in. A line
// marked for one protection (gate_program.h) is that protection's alone, without its mark.
std::vector<std::string> ProgramSourceLines(std::string_view source,
                                            Protection protection = Protection::None);

// Each occurrence of `marker` in `text` replaced by `value`; returns how many there were.
std::size_t ReplaceMarker(std::string& text, std::string_view marker, std::string_view value);

}  // namespace quillpack::packaging
