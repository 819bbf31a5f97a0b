/*
 * Turns a dialog's filter text into labels with their patterns, and decides whether a chosen file
 * still belongs to a project folder. ParseFilters cuts the text with Split and lets Patterns cut
 * and trim each pattern list. The views passed between these helpers point into the caller's text;
 * strings are made for what is kept.
 */
#include "forms/first_file.h"

#include <algorithm>

#include "packaging/paths.h"

namespace quillpack::forms {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // The text after the last separator is a part too, even when it is empty, so the result
        // holds at least one part.
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::vector<std::string> Patterns(std::string_view text, char separator) {
    std::vector<std::string> patterns;
    for (std::string_view part : Split(text, separator)) {
        if (const std::string_view pattern = Trimmed(part); !pattern.empty())
            patterns.emplace_back(pattern);
    }
    return patterns;
}

}  // namespace

std::vector<FileFilter> ParseFilters(std::string_view filterText) {
    std::vector<FileFilter> filters;
    const std::vector<std::string_view> parts = Split(filterText, '|');
    // Parts are taken in pairs, and a last label without a partner is dropped: "a|*.a|b" has three
    // parts and gives one filter.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns = Patterns(parts[i + 1], ';');
        if (patterns.empty())
            continue;
        std::string_view label = Trimmed(parts[i]);
        const std::size_t open = label.rfind('(');
        if (label.ends_with(')') && open != std::string_view::npos) {
            // For "PHP (*.php *.htm)" this is "*.php *.htm", the 2 standing for both brackets. The
            // label is cut only when the same patterns follow in the same order, so "Text (old)"
            // keeps its brackets.
            std::string listed(label.substr(open + 1, label.size() - open - 2));
            std::replace(listed.begin(), listed.end(), ' ', ';');
            if (Patterns(listed, ';') == patterns)
                label = Trimmed(label.substr(0, open));
        }
        filters.push_back({std::string(label), std::move(patterns)});
    }
    return filters;
}

bool FirstFileFits(std::string_view file, std::string_view projectDir, char separator) {
    return packaging::LiesInFolder(file, projectDir, separator);
}

std::string FirstFileAfterFolderChange(const std::string& file, std::string_view newFolder,
                                       char separator) {
    if (file.empty() || FirstFileFits(file, newFolder, separator))
        return file;
    return {};
}

}  // namespace quillpack::forms
