#pragma once

#include <string>

#include "packaging/file_system.h"

namespace quillpack::localisation {

// The folder of the program's data: the catalogs under "locale" and the language list
// "lang.lst". It is the executable's own folder when either of them lies there (the build
// folder, a program folder on Windows), else share/quillpack beside the executable's folder
// (an installed tree, wherever its prefix is); the executable's folder again when neither
// holds them, so that a missing catalog is looked for, and reported, in the first place.
std::string ProgramDataFolder();

// The same choice for an executable in `executableFolder`, looked at through `fs`.
std::string DataFolderFor(const std::string& executableFolder, packaging::FileSystem& fs);

}  // namespace quillpack::localisation
