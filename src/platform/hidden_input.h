#pragma once

#include <optional>
#include <string>

namespace quillpack::platform {

// Whether standard input is a terminal (on Windows, a console).
bool StandardInputIsTerminal();

// One line typed on the terminal of standard input with its echo off, in UTF-8 and without its
// line end, after `prompt` on standard error; nullopt at the end of the input. The echo comes
// back whatever happens.
std::optional<std::string> ReadHiddenLine(const std::string& prompt);

}  // namespace quillpack::platform
