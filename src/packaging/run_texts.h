#pragma once

// The English texts that a compile run shows: its input messages, its progress log lines and
// its error messages. They pass through the translation lookup in this form; the catalog
// template is written from these same constants.
namespace quillpack::packaging::texts {

inline constexpr char kNoProjectFolder[] = "Please specify project`s folder!";
inline constexpr char kNoProjectName[] = "Please specify project name!";
inline constexpr char kNoFirstFile[] = "Please specify first file of your script!";

inline constexpr char kLogSearching[] = "Searching for files in given directory...";
inline constexpr char kLogFound[] = "Found %s file(s)!";
// Only with the command line's --exclude; the first "%s" counts files, the second folders.
inline constexpr char kLogExcluded[] = "%s file(s) and %s folder(s) left out by --exclude";
inline constexpr char kLogEncoding[] = "Encoding file: ";
inline constexpr char kLogLoading[] = "Loading file: ";
inline constexpr char kLogAddingCode[] = "Adding application code...";
inline constexpr char kLogDeleting[] = "Deleting temporary files...";
inline constexpr char kLogDone[] = "Done! Check out project folder for *_qLp.php file!";

inline constexpr char kNameNotAFileName[] =
    "Please specify a project name without \"/\" or other characters that a file name cannot hold!";
inline constexpr char kNameTooLong[] = "The project name is too long for a file name!";

// Lines of the progress log about what the run does not pack, or packs with a warning.
inline constexpr char kLogTemporaryLeftOut[] = "Temporary file not packed: %s";
inline constexpr char kLogEmptyFolder[] = "Empty folder not packed: %s";
inline constexpr char kLogWindowsName[] = "Warning: a Windows server cannot install this name: %s";

inline constexpr char kNotEnoughMemory[] = "Not enough memory to assemble the installer script";

// The framework's messages for file-system failures; "%s" is the path.
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kCannotReadFile[] = "Cannot read file %s";
inline constexpr char kCannotWriteFile[] = "Cannot write file %s";
inline constexpr char kCannotOpenFolder[] = "Cannot open folder %s";
inline constexpr char kFileChanged[] = "File changed while it was read: %s";
inline constexpr char kPathTooLong[] = "Path too long for this system: %s";
// The first "%s" counts the temporary files that could not be deleted, the second names the
// first of them.
inline constexpr char kCannotDeleteTemporaries[] = "Cannot delete %s temporary file(s): %s";

}  // namespace quillpack::packaging::texts
