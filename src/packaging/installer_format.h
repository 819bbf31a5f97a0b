#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"

namespace quillpack::packaging {

inline constexpr std::string_view kCrLf = "\r\n";

// The installer's file name is the project's name and this; its data files end in
// "_qLp-data.php", or "_qLp-data-1.php" and on.
inline constexpr std::string_view kScriptSuffix = "_qLp.php";
std::string ScriptFileName(std::string_view projectName);
// volume 0 is the one data file of a build without volumes; 1 on, the volumes.
std::string DataFileName(std::string_view projectName, std::size_t volume);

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

// The project variables, as every layout writes them and the readers find them.
inline constexpr std::string_view kProjectNameStart = "$PROJ_NAME = '";
inline constexpr std::string_view kFirstFileStart = "$PROJ_INDEX = '";
std::string ProjectNameLine(std::string_view projectName);
std::string FirstFileLine(std::string_view firstFileRelativeName);
// Both lines, each followed by CR LF.
std::string ProjectVariables(std::string_view projectName, std::string_view firstFileRelativeName);

// What the installer does with itself after installing, as both programs hold it:
// "$AFTER_INSTALL = 'delete';" or "$AFTER_INSTALL = 'keep';".
inline constexpr std::string_view kAfterInstallStart = "$AFTER_INSTALL = '";
std::string_view AfterInstallValue(AfterInstall after);

// The stepped layouts' program follows the project variables, opened by the line of what the
// installer does with itself afterwards (one program serves both), and closed by the line that
// ends PHP's reading: the data after it may be any size, and PHP never holds it. Installers of
// earlier versions opened it with "$PROJ_KEEP = true;" or "false;".
inline constexpr std::string_view kEarlierKeepStart = "$PROJ_KEEP = ";
inline constexpr std::string_view kHaltLine = "__halt_compiler();";
// That opening line, the program (each line followed by CR LF) and the closing line.
std::string SteppedProgram(std::string_view program, AfterInstall after);

}  // namespace quillpack::packaging
