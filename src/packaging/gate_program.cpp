#include "packaging/gate_program.h"

#include "packaging/gate_source.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

namespace {

std::vector<std::string> BuildGateLines() {
    // An empty line before the first function, none after the last: the marker takes the
    // place of a function's closing line's successor.
    return ProgramSourceLines(kGateSource);
}

}  // namespace

const std::vector<std::string>& GateProgramLines() {
    static const std::vector<std::string> lines = BuildGateLines();
    return lines;
}

}  // namespace quillpack::packaging
