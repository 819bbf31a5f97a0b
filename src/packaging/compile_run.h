#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/file_error.h"
#include "packaging/file_system.h"
#include "packaging/fill_in.h"
#include "packaging/paths.h"
#include "packaging/script_buffer.h"
#include "packaging/script_layout.h"

namespace quillpack::packaging {

// The order in which each folder's entries are taken.
enum class EntryOrder {
    Listing,  // as the file system lists them
    ByName    // byte order of the names, the same on every machine
};

// Where a run makes each file's text.
enum class TextRoad {
    TemporaryFiles,  // a temporary file beside each project file, read back and deleted
    InMemory         // straight into the script: the project folder is only read
};

struct CompileInputs {
    std::string projectDir;   // folder text: full path, no trailing separator but at the root
    std::string projectName;  // as typed
    std::string indexFile;    // full path of the first file
    // The command line's own choices; the window leaves them as they are.
    std::string outputFolder;                  // where the script goes; empty: projectDir
    std::vector<std::string> excludePatterns;  // shell patterns matched on relative names
    EntryOrder order = EntryOrder::Listing;
    // Threads that encode the files; 0: as many as the CPUs the process may run on, at most
    // 8. With one, or with a single file, the files are encoded on the calling thread.
    unsigned workers = 0;
    TextRoad road = TextRoad::TemporaryFiles;
    // Each file deflated where that makes it smaller: the compressed installer. Deflated texts
    // are made in memory, whichever road.
    bool compress = false;
};

// What a run fills and writes from; its packing job owns them.
struct CompileStores {
    ScriptBuffer script;                // set to the script start, then appended to
    std::vector<std::string> fileList;  // the collected paths
    TextBlock content;                  // one file's Base64 text while it is appended
    std::string scriptStart;            // what comes before the entries, translated
    std::string codeBlock;              // the ordinary layout's program, translated
    ScriptLayout* layout = nullptr;     // entries and end; none: the ordinary layout
    // One a collected path, where its folder's listing told its size.
    std::vector<std::optional<std::uint64_t>> listedSizes{};
};

// The stages a run reports, in the order they come.
enum class CompileStep {
    Searching,      // collection starts
    Found,          // collection ended; fileCount is set
    LeftOut,        // a file below the folder that is not packed; file is its relative name,
                    // or empty for the count of what the exclusions left out
    EmptyFolder,    // a folder with nothing to pack, which the installer will not re-create
    OutsideLink,    // a link to a file or folder outside the project, whose content is packed
    NameWarning,    // the file fileIndex has a name that a Windows server cannot install
    Encoding,       // file fileIndex of fileCount is being encoded
    Loading,        // its text is read back and appended
    AddingCode,     // the project variables and the code block are appended
    Deleting,       // the script is written; the temporary files go, where there are any
    Done,           // the run ended and the script is in place
    DataFileSize,   // after Done, where data files were written: the largest one's size
    MemoryWarning,  // after Done, from the front end: PHP cannot load the script by default
    PasswordNote,   // after Done, from the front end: the installer asks for a password
};

struct CompileEvent {
    CompileStep step;
    std::string logLine;    // the progress log's line, translated and filled in (UTF-8)
    std::string_view file;  // the relative name (8-bit) of the file or folder it concerns
    std::size_t fileIndex = 0;
    std::size_t fileCount = 0;
};

// What the caller of a run hears and answers. Every call comes from the thread that runs
// RunCompile, in order.
class CompileObserver {
  public:
    virtual ~CompileObserver() = default;

    // An English UTF-8 interface text to its translation (UTF-8).
    virtual std::string Translate(std::string_view english) { return std::string(english); }
    // An 8-bit name or path to the UTF-8 text that the log and the messages show.
    virtual std::string ToDisplay(std::string_view native) { return std::string(native); }

    virtual void OnEvent(const CompileEvent& event) { (void)event; }
    // The openings where the caller's pending events may pass: at the start of each file's
    // step in the encoding and the deletion loops, and about every 100 ms while one large
    // file is encoded.
    virtual void LetEventsThrough() {}
    // While the data files and the script are written: the bytes stored so far of `total`
    // (all of them together), about every 100 ms and once at the end. No event passes
    // meanwhile; a stop asked for is seen within a few megabytes.
    virtual void OnWriting(std::uint64_t written, std::uint64_t total) {
        (void)written;
        (void)total;
    }
    // The plain message box for a rejected input, and the error box for a failure.
    virtual void ShowMessage(const std::string& text) { (void)text; }
    virtual void ShowError(const std::string& text) { (void)text; }
    // The error box for a failure of the file system: its message, and the system's reason
    // for it ("Permission denied"), empty where there is none. The box shows the message
    // alone, with its full stop.
    virtual void ShowFileError(const std::string& message, const std::string& reason) {
        (void)reason;
        ShowError(ErrorBoxText(message));
    }
    virtual void SetCompileAvailable(bool available) { (void)available; }
    // Asked at every opening. True stops the run there as a failure does, without a
    // message: nothing is written, and the temporary files are removed.
    virtual bool StopRequested() { return false; }
};

enum class CompileOutcome { Rejected, Failed, Stopped, Written };

struct CompileResult {
    CompileOutcome outcome = CompileOutcome::Rejected;
    std::string outputPath;              // where the script went, or was to go
    std::vector<std::string> sideFiles;  // the data files written before it, once written
    std::string message;                 // the text shown for a rejection or a failure
    // The size of the largest file the installer carries deflated (0: none), which the
    // ordinary layout's installer holds inflated at once.
    std::uint64_t largestDeflated = 0;
};

// Appends every file below the folder, depth first in listing order. A folder already on the
// way down (a link back to it or to a folder above the project) is not entered again; a
// folder that cannot be listed throws FileError(CannotOpenFolder).
void CollectFiles(FileSystem& fs, const std::string& folder, std::vector<std::string>& fileList);

CompileResult RunCompile(const CompileInputs& inputs, CompileStores& stores,
                         CompileObserver& observer, FileSystem& fs);

}  // namespace quillpack::packaging
