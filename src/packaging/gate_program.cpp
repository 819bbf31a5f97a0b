#include "packaging/gate_program.h"

#include "packaging/gate_source.h"

namespace quillpack::packaging {

namespace {

constexpr std::string_view kOnlyProtected = "#+gate ";
constexpr std::string_view kOnlyOpen = "  #-gate";

std::vector<std::string> BuildGateLines() {
    std::vector<std::string> lines;
    bool first = true;
    for (std::size_t begin = 0; begin < kGateSource.size();) {
        std::size_t end = kGateSource.find('\n', begin);
        if (end == std::string_view::npos)
            end = kGateSource.size();
        const std::string_view line = kGateSource.substr(begin, end - begin);
        begin = end + 1;
        // The first line opens PHP for editors and `php -l`; notes are for the reader.
        const std::size_t text = line.find_first_not_of('\t');
        if (first || (text != std::string_view::npos && line[text] == '#')) {
            first = false;
            continue;
        }
        lines.emplace_back(line);
    }
    // An empty line before the first function, none after the last: the marker takes the
    // place of a function's closing line's successor.
    return lines;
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
