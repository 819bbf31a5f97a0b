#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillpack::packaging {

inline constexpr std::string_view kCrLf = "\r\n";

// A value inside a PHP single-quoted literal: each backslash and single quote escaped.
std::string QuotedForm(std::string_view value);

// The five header lines, untranslated.
std::vector<std::string> ScriptHeaderLines();
// Lines joined with CR LF after each, as the script buffer and the code block hold them.
std::string JoinLines(const std::vector<std::string>& lines);

// "$files['name'] = '": what stands before a file's Base64 text.
std::string FileEntryHead(std::string_view relativeName);
inline constexpr std::string_view kFileEntryTail = "';";
// "$folders[] = 'name';": an empty folder that the installer makes. Only a project with one
// has such lines, so any other installer stays as it was.
std::string FolderEntryLine(std::string_view relativeName);
std::string ProjectNameLine(std::string_view projectName);
std::string FirstFileLine(std::string_view firstFileRelativeName);

}  // namespace quillpack::packaging
