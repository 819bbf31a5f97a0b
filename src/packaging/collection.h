#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/compile_run.h"

// The collection of a compile run: which files below the project folder it packs, in which
// order, and what it notes for the log on the way.
namespace quillpack::packaging {

// The tool's own temporary files are named "X.~tmp"; an installer's on the server
// "X.~tmp.php". Neither is packed: an installer removes its own temporaries before it writes.
inline constexpr std::string_view kTemporarySuffix = ".~tmp";
inline constexpr std::string_view kInstallerTemporarySuffix = ".~tmp.php";
bool IsTemporaryName(std::string_view path);
// The file a protected installer keeps beside itself on the server, counting wrong passwords;
// a project file of that name at the top of the project is refused, as the lock's is.
inline constexpr std::string_view kInstallerGateName = "~qp.~gate.php";
// Whether a path names a data file that the script at `scriptPath` ("X.php") has beside it:
// "X-data.php" or "X-data-N.php".
bool IsDataFileOf(std::string_view path, std::string_view scriptPath);

// What a file of ours begins with, whatever its name: an installer script (of any layout, in
// any language: its header's address line and the lines around it tell) or a data file of
// the two-file layout. `start` is the file's first bytes, as many as there are up to 1 KiB.
enum class OwnFile { None, Installer, DataFile };
inline constexpr std::size_t kOwnFileProbe = 1024;
OwnFile OwnFileKind(std::string_view start);
// The same from the file at `path`; a file that cannot be read is not one of ours.
OwnFile OwnFileKindAt(FileSystem& fs, const std::string& path);
// The same from a file's Base64 text as the encoder wrote it.
OwnFile OwnFileKindOfText(std::string_view base64Text);

// The lock an installer takes beside itself on the server.
inline constexpr std::string_view kInstallerLockName = "~qp.~lock.php";

// What the collection learns besides the files, for the log.
struct CollectNote {
    CompileStep step;
    const char* line;  // the log line's English template: "%s" the path, a second the target
    std::string path;
    std::string target;  // the text of a link, for OutsideLink
};

// A folder that holds nothing the run packs, which the installer makes all the same; it
// stands in the collection order before the file of index `before`.
struct EmptyFolder {
    std::size_t before;
    std::string path;
};

// What the collection learned besides the files.
struct CollectionReport {
    std::vector<CollectNote> notes;         // in the order met
    std::vector<EmptyFolder> emptyFolders;  // in collection order
    bool excluding = false;                 // whether exclusion patterns were given
    std::size_t filesLeftOut = 0;           // by those patterns
    std::size_t foldersLeftOut = 0;
    // One a collected file: its size as its folder's listing told it, none where it did not.
    std::vector<std::optional<std::uint64_t>> listedSizes;
};

// Appends every file below inputs.projectDir that the run packs to `fileList`, depth first,
// in listing or name order: the file at `outputPath`, its data files and the tool's own
// temporary files are left out, and so is what inputs.excludePatterns name and what is neither
// a file nor a folder (noted). A top-level file of a name the installer takes for its own
// files on the server (its script and data files for this project name, its lock) is left out
// when it is one of ours and throws FileError(ReservedName) when it is not. A folder already on the
// way down (a link back to it or to a folder above the project) is not entered again; a link that
// leads outside the project is followed and noted. A folder that cannot be listed throws
// FileError(CannotOpenFolder), a path longer than the system takes FileError(PathTooLong), a
// link that leads to nothing FileError(BrokenLink). `opening`, when given, is called before each
// entry is looked at, so that a caller may let events through and stop the run (by throwing)
// while a large tree is listed.
CollectionReport CollectProject(FileSystem& fs, const CompileInputs& inputs,
                                const std::string& outputPath, std::vector<std::string>& fileList,
                                const std::function<void()>& opening = {});

}  // namespace quillpack::packaging
