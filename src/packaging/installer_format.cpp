#include "packaging/installer_format.h"

#include "packaging/settings.h"

namespace quillpack::packaging {

std::string QuotedForm(std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size() + 8);
    for (char c : value) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

std::vector<std::string> ScriptHeaderLines() {
    return {"<?php", "// made by Quillpack", std::string("// ") + kProductPageAddress, "",
            "error_reporting(0);"};
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += kCrLf;
    }
    return text;
}

std::string FileEntryHead(std::string_view relativeName) {
    return "$files['" + QuotedForm(relativeName) + "'] = '";
}

std::string FolderEntryLine(std::string_view relativeName) {
    return "$folders[] = '" + QuotedForm(relativeName) + "';";
}

std::string ProjectNameLine(std::string_view projectName) {
    return "$PROJ_NAME = '" + QuotedForm(projectName) + "';";
}

std::string FirstFileLine(std::string_view firstFileRelativeName) {
    return "$PROJ_INDEX = '" + QuotedForm(firstFileRelativeName) + "';";
}

}  // namespace quillpack::packaging
