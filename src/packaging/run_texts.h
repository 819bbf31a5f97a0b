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

inline constexpr char kNotEnoughMemory[] = "Not enough memory to assemble the installer script";

// The framework's messages for file-system failures; "%s" is the path.
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kCannotReadFile[] = "Cannot read file %s";
inline constexpr char kCannotWriteFile[] = "Cannot write file %s";

}  // namespace quillpack::packaging::texts
