#pragma once

#include <string>

namespace quillpack::localisation {

// The folder that holds the running executable, without a trailing separator; empty when
// the system does not say.
std::string ExecutableFolder();

// The language code of the user's system, such as "de_DE": on Windows the user's default
// locale; elsewhere the first set one of LC_ALL, LC_MESSAGES and LANG, without its code set
// and modifier. "en_US" when the system names none (or only the C locale).
std::string SystemLanguage();

// The part of a POSIX locale name that names a language: "de_DE.UTF-8@euro" gives "de_DE".
// Empty for the C and POSIX locales.
std::string LanguageOfLocaleName(const std::string& localeName);

}  // namespace quillpack::localisation
