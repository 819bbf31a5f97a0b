#include "packaging/program_source.h"

#include <optional>
#include <utility>

#include "packaging/gate_program.h"

namespace quillpack::packaging {

namespace {

bool IsNote(std::string_view line) {
    const std::size_t text = line.find_first_not_of('\t');
    if (text == std::string_view::npos)
        return false;
    line.remove_prefix(text);
    return line.starts_with('#') || line.starts_with("//");
}

}  // namespace

std::vector<std::string> ProgramSourceLines(std::string_view source, Protection protection) {
    std::vector<std::string> lines;
    bool first = true;
    for (std::size_t begin = 0; begin < source.size();) {
        std::size_t end = source.find('\n', begin);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);  // a checkout with CR LF line ends
        if (std::exchange(first, false))
            continue;
        std::optional<std::string> kept = LineFor(line, protection);
        if (!kept || (*kept == line && IsNote(line)))
            continue;
        lines.push_back(std::move(*kept));
    }
    return lines;
}

std::size_t ReplaceMarker(std::string& text, std::string_view marker, std::string_view value) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(marker, at)) != std::string::npos;
         at += value.size(), ++count)
        text.replace(at, marker.size(), value);
    return count;
}

}  // namespace quillpack::packaging
