#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"

namespace quillpack::packaging {

// The marks in the programs' sources for what only a protected installer, or only an open
// one, holds: a line "/*@GATE@*/" stands for the gate's functions (installer/gate.php), a
// line that begins "#+gate " is a protected installer's alone and one that ends "  #-gate" an
// open one's alone, each without its mark (program_source.h reads them).
inline constexpr std::string_view kGateMarker = "/*@GATE@*/";
inline constexpr std::string_view kOnlyProtected = "#+gate ";
inline constexpr std::string_view kOnlyOpen = "  #-gate";

// The gate's functions, one entry per line, without line ends.
const std::vector<std::string>& GateProgramLines();

}  // namespace quillpack::packaging
