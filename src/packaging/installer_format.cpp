/*
 * Makes the pieces of text an installer consists of: header, entry lines, project variables, file
 * names and the frame of the stepped program. Names pass through QuotedForm() wherever they stand
 * inside a PHP literal. The reader looks for the same constants, so a change here changes what it
 * accepts.
 */
#include "packaging/installer_format.h"

#include "packaging/settings.h"

namespace quillpack::packaging {

// The name it's becomes it\'s, and a\b becomes a\\b; other bytes, line ends included, stay as they
// are.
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

// The reader insists on "<?php" as the first line and on an empty fourth one.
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

std::string ScriptFileName(std::string_view projectName) {
    return std::string(projectName) + std::string(kScriptSuffix);
}

// Project "shop" with volume 2: "shop_qLp.php" loses ".php", then gains "-data", "-2" and ".php",
// giving "shop_qLp-data-2.php"; volume 0 gives "shop_qLp-data.php".
std::string DataFileName(std::string_view projectName, std::size_t volume) {
    constexpr std::string_view kPhp = ".php";
    std::string name = ScriptFileName(projectName);
    name.resize(name.size() - kPhp.size());
    name += "-data";
    if (volume > 0) {
        name += '-';
        name += std::to_string(volume);
    }
    name += kPhp;
    return name;
}

std::string ProjectNameLine(std::string_view projectName) {
    return std::string(kProjectNameStart) + QuotedForm(projectName) + "';";
}

std::string FirstFileLine(std::string_view firstFileRelativeName) {
    return std::string(kFirstFileStart) + QuotedForm(firstFileRelativeName) + "';";
}

std::string ProjectVariables(std::string_view projectName, std::string_view firstFileRelativeName) {
    std::string text = ProjectNameLine(projectName);
    text += kCrLf;
    text += FirstFileLine(firstFileRelativeName);
    text += kCrLf;
    return text;
}

std::string_view AfterInstallValue(AfterInstall after) {
    return after == AfterInstall::KeepInstaller ? "keep" : "delete";
}

// The program must end with CR LF itself, as the closing line is appended directly and the reader
// knows it only as a line of its own.
std::string SteppedProgram(std::string_view program, AfterInstall after) {
    std::string text(kAfterInstallStart);
    text += AfterInstallValue(after);
    text += "';";
    text += kCrLf;
    text += program;
    text += kHaltLine;
    text += kCrLf;
    return text;
}

}  // namespace quillpack::packaging
