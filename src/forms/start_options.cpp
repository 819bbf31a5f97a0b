#include "forms/start_options.h"

#include <algorithm>

#include "localisation/interface_texts.h"
#include "packaging/fill_in.h"
#include "packaging/settings.h"

namespace quillpack::forms {

namespace texts = localisation::texts;
using Action = StartOptions::Action;

StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
    StartOptions options;
    bool optionsEnded = false;
    const auto bad = [&options](const char* problem, const std::string& argument) {
        options.action = Action::BadUsage;
        options.problem = problem;
        options.argument = argument;
    };
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.action = Action::PrintHelp;
            return options;
        } else if (!optionsEnded && argument == "--version") {
            options.action = Action::PrintVersion;
            return options;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            bad(texts::kCliUnknownOption, argument);
            return options;
        } else if (!options.folder.empty()) {
            bad(texts::kWindowOneFolder, argument);
            return options;
        } else if (!argument.empty()) {
            options.folder = argument;
        }
    }
    return options;
}

std::string StartOptionsText(const StartOptions& options, localisation::Translator& translator) {
    switch (options.action) {
        case Action::PrintHelp:
            return translator.Translate(texts::kWindowHelp);
        case Action::PrintVersion:
            return std::string("quillpack ") + packaging::kVersionText + "\n";
        case Action::BadUsage:
            return "quillpack: " +
                   packaging::FillIn(translator.Translate(options.problem), options.argument) +
                   "\n" + translator.Translate(texts::kWindowTryHelp) + "\n";
        case Action::OpenWindow:
            break;
    }
    return {};
}

std::string AbsoluteFolderText(const std::string& path, const std::string& currentFolder,
                               char separator) {
    const auto normal = [separator](std::string text) {
        if (separator == '\\')
            std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    std::string given = normal(path);
    const std::string current = normal(currentFolder);
    // The root: "/" on POSIX; "C:\" or "\\server\share\" on Windows.
    const auto rootLength = [separator](const std::string& text) -> std::size_t {
        if (separator != '\\')
            return !text.empty() && text[0] == '/' ? 1 : 0;
        if (text.size() >= 3 && text[1] == ':' && text[2] == '\\')
            return 3;
        if (text.starts_with("\\\\")) {
            // The server and the share name belong to the root.
            std::size_t end = text.find('\\', 2);
            end = end == std::string::npos ? end : text.find('\\', end + 1);
            return end == std::string::npos ? text.size() : end + 1;
        }
        return 0;
    };
    if (rootLength(given) == 0) {
        if (separator == '\\' && !given.empty() && given[0] == '\\' && current.size() >= 2)
            given = current.substr(0, 2) + given;  // "\folder": the current drive's
        else
            given = current + separator + given;
    }
    const std::size_t root = rootLength(given);
    std::string folder = given.substr(0, root);
    if (separator == '\\' && folder.size() == 3)
        folder[0] = given[0];
    if (!folder.empty() && folder.back() != separator)
        folder += separator;
    std::vector<std::string> names;
    std::size_t start = root;
    while (start <= given.size()) {
        std::size_t end = given.find(separator, start);
        if (end == std::string::npos)
            end = given.size();
        const std::string name = given.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        folder += (i == 0 ? "" : std::string(1, separator)) + names[i];
    return folder;
}

}  // namespace quillpack::forms
