#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"

namespace quillpack::packaging {

// Which program a source's lines are taken for; its marks choose the lines: those of the gate
// (gate_program.h), and a line that begins "#+deflate " is a compressed program's alone and one
// that ends "  #-deflate" an uncompressed one's, each without its mark.
struct ProgramVariant {
    Protection protection = Protection::None;
    bool compressed = false;
};

// The lines of one of the installer's PHP sources (installer/*.php) as a program carries
// them, without line ends: the opening "<?php" line, which is there for editors and `php -l`,
// and the notes for the source's reader are left out. A note is a line whose text after any
// tabs begins with "#" or "//": no note ships to a server, whichever program it is in. A line
// marked for another variant is left out, and one marked for this one is kept without its
// mark; a note so marked is left out too.
std::vector<std::string> ProgramSourceLines(std::string_view source, ProgramVariant variant = {});

// One of the installer's programs (code_block.php, large_installer.php) as a script carries
// it: ProgramSourceLines, with each line "/*@COMMON NAME@*/" (after any tabs) replaced by that
// part of common.php, the gate's functions in place of the line "/*@GATE@*/" in a protected
// installer (nothing in an open one), the inflater (inflate.php) and then installer/NAME.php
// in place of a line "/*@INFLATER NAME@*/" in a compressed one, the two pictures laid out like a
// file entry's text in place of @LOADING_IMAGE@ and @LOGO_IMAGE@, the product page in place of
// @PRODUCT_PAGE@ and what the installer does after installing (AfterInstallValue) in place of
// @AFTER_INSTALL@. Throws std::logic_error for a part that common.php does not hold.
std::vector<std::string> AssembledProgramLines(std::string_view source, ProgramVariant variant,
                                               AfterInstall after = AfterInstall::DeleteInstaller);

// Each occurrence of `marker` in `text` replaced by `value`; returns how many there were.
std::size_t ReplaceMarker(std::string& text, std::string_view marker, std::string_view value);

}  // namespace quillpack::packaging
