#include "packaging/gate_program.h"

#include "packaging/gate_source.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

namespace {

constexpr std::string_view kOnlyProtected = "#+gate ";
constexpr std::string_view kOnlyOpen = "  #-gate";

std::vector<std::string> BuildGateLines() {
    // An empty line before the first function, none after the last: the marker takes the
    // place of a function's closing line's successor.
    return ProgramSourceLines(kGateSource);
}

}  // namespace

std::optional<std::string> LineFor(std::string_view line, Protection protection) {
    if (line.rfind(kOnlyProtected, 0) == 0) {
        if (protection != Protection::Password)
            return std::nullopt;
        return std::string(line.substr(kOnlyProtected.size()));
    }
    if (line.size() >= kOnlyOpen.size() &&
        line.substr(line.size() - kOnlyOpen.size()) == kOnlyOpen) {
        if (protection != Protection::None)
            return std::nullopt;
        return std::string(line.substr(0, line.size() - kOnlyOpen.size()));
    }
    return std::string(line);
}

const std::vector<std::string>& GateProgramLines() {
    static const std::vector<std::string> lines = BuildGateLines();
    return lines;
}

}  // namespace quillpack::packaging
