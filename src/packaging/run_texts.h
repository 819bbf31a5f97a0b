#pragma once

// The English texts that a compile run shows: its input messages, its progress log lines and
// its error messages. They pass through the translation lookup in this form; the catalog
// template is written from these same constants.
namespace quillpack::packaging::texts {

inline constexpr char kNoProjectFolder[] = "Please specify project`s folder!";
inline constexpr char kNoProjectName[] = "Please specify project name!";
inline constexpr char kNoFirstFile[] = "Please specify first file of your script!";
// Also the first-file choice's warning.
inline constexpr char kFirstFileOutside[] =
    "First file of the script MUST be located in project directory!";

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
inline constexpr char kLogEmptyFolder[] = "Empty folder, made by the installer: %s";
inline constexpr char kLogNotARegularFile[] =
    "Neither a file nor a folder (a pipe, a socket or a device), not packed: %s";
inline constexpr char kLogStaleDataFile[] = "Data file of an earlier build removed: %s";
// After the closing line: the first "%s" is the size in bytes, the second in MiB, as a host's
// upload limit is given.
inline constexpr char kLogLargestDataFile[] = "Largest data file: %s bytes (%s MiB)";
inline constexpr char kLogOwnFileLeftOut[] =
    "An installer script or data file of Quillpack, not packed: %s";
inline constexpr char kLogWindowsName[] = "Warning: a Windows server cannot install this name: %s";
// The link's relative name, then the text it holds.
inline constexpr char kLogOutsideFileLink[] = "Link to a file outside the project packed: %s -> %s";
inline constexpr char kLogOutsideFolderLink[] =
    "Link to a folder outside the project packed: %s -> %s";

// After a written script that PHP cannot load under its default memory_limit; the first "%s"
// is the script's size in MiB, the second what PHP needs.
inline constexpr char kMemoryLimitWarning[] =
    "Warning: the installer script is %s MiB; PHP needs about %s MiB to load it, more than its "
    "default memory_limit of 128M. Raise memory_limit on the web server (php.ini or .htaccess).";
inline constexpr char kLargeMemoryLimitWarning[] =
    "Warning: the installer script is %s MiB; PHP 7.4 and later read a script whole before they "
    "run it, so it needs about %s MiB, more than the default memory_limit of 128M. Raise "
    "memory_limit on the web server to more than that.";
// After kMemoryLimitWarning: the need of a server that runs PHP without OPcache, in MiB.
inline constexpr char kMemoryLimitWithoutOpcache[] = "Without OPcache it needs about %s MiB.";
// The command line's advice after the warning: the next layout. "%s" is what the installer of
// the large layout needs, in MiB.
inline constexpr char kMemoryLimitTryLarge[] =
    "Or pack with --large, whose installer needs about %s MiB.";
inline constexpr char kMemoryLimitTryDataFile[] =
    "Or pack with --data-file, whose installer program loads in a few MiB whatever the size of "
    "the project.";

inline constexpr char kNotEnoughMemory[] = "Not enough memory to assemble the installer script";

// The framework's messages for file-system failures; "%s" is the path.
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kCannotReadFile[] = "Cannot read file %s";
inline constexpr char kCannotWriteFile[] = "Cannot write file %s";
inline constexpr char kCannotOpenFolder[] = "Cannot open folder %s";
inline constexpr char kFileChanged[] = "File changed while it was read: %s";
inline constexpr char kPathTooLong[] = "Path too long for this system: %s";
inline constexpr char kReservedName[] =
    "This project file has a name that the installer takes for a file of its own on the server: "
    "%s. Rename it, or pack under another project name";
// The link, then the text it holds.
inline constexpr char kBrokenLink[] = "Link to something that does not exist: %s -> %s";
// The first "%s" counts the temporary files that could not be deleted, the second names the
// first of them.
inline constexpr char kCannotDeleteTemporaries[] = "Cannot delete %s temporary file(s): %s";

}  // namespace quillpack::packaging::texts
