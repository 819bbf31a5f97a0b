#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/file_error.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

// Attribute words as the folder listing reports them.
inline constexpr std::uint32_t kAttrReadOnly = 1;
inline constexpr std::uint32_t kAttrHidden = 2;
inline constexpr std::uint32_t kAttrSystem = 4;
inline constexpr std::uint32_t kAttrVolume = 8;
inline constexpr std::uint32_t kAttrDirectory = 16;
inline constexpr std::uint32_t kAttrArchive = 32;

struct FolderEntry {
    std::string name;  // 8-bit, as the file system lists it
    std::uint32_t attributes = 0;
    bool link = false;  // a symbolic link, whatever it leads to; attributes are its target's
    // A file's size where the listing tells it without a further call (Windows), for the
    // progress shown; none where it does not.
    std::optional<std::uint64_t> size{};
};

// What tells that a file changed: its size and its time of last change.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's own unit
    bool operator==(const FileStamp&) const = default;
};

// What an archive keeps of a file besides its bytes.
struct FileMeta {
    std::uint32_t permissions = 0;  // the POSIX bits, 0 to 07777
    std::int64_t modified = 0;      // seconds since 1970-01-01 UTC
    bool operator==(const FileMeta&) const = default;
};

// Reads bytes. Read() fills up to n bytes and returns fewer only at the end of the data;
// a failing read throws FileError(CannotRead) instead of being taken for the end.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(void* buffer, std::size_t n) = 0;
    // The file's stamp now; nullopt where the source cannot tell.
    virtual std::optional<FileStamp> Stamp() { return std::nullopt; }
    // The file's permission bits and time of change; nullopt where the system cannot tell.
    virtual std::optional<FileMeta> Meta() { return std::nullopt; }
    // Reads from `offset` on, apart from Read() and from any thread, filling up to n bytes
    // and fewer only at the end; nullopt where the source reads only in order.
    virtual std::optional<std::size_t> ReadAt(std::uint64_t /*offset*/, void* /*buffer*/,
                                              std::size_t /*n*/) {
        return std::nullopt;
    }
};

// Bytes stored at known places of a file whose size is set, from several threads at once.
class PlacedWriting {
  public:
    virtual ~PlacedWriting() = default;
    // Stores the texts one after another from `offset` on. Ranges of different calls may not
    // overlap; calls may come from any thread. Throws FileError(CannotWrite).
    virtual void Place(std::uint64_t offset, const std::string_view* texts, std::size_t count) = 0;
};

// Writes bytes. Write() stores all n bytes or throws FileError(CannotWrite); Close() flushes
// and closes, throwing when the data could not be stored.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, std::size_t n) = 0;
    virtual void Close() = 0;
    // Before anything is written: sets the file to `size` bytes, with the room for them taken
    // on the disk, and gives the means to fill it in any order, valid until Close(). nullptr
    // where the system cannot; Write() is then the way.
    virtual PlacedWriting* PlaceAll(std::uint64_t /*size*/) { return nullptr; }
    // After what is written so far: grows the file by `size` bytes, with the room for them
    // taken, and gives the means to fill them in any order (offsets from the first of them),
    // valid until the next call. Write() goes on after them. nullptr where the system cannot;
    // the file is then as it was.
    virtual PlacedWriting* PlaceNext(std::uint64_t /*size*/) { return nullptr; }
    // Write() of each text in turn; where the system can, many small texts in one call.
    virtual void WriteGathered(const std::string_view* texts, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            Write(texts[i].data(), texts[i].size());
    }
};

// A new file that is written, then read back whole: through the handle that wrote it where
// the system allows, so the name is not opened a second time.
class ScratchFile : public ByteSink {
  public:
    // Close() ends the writing. ReadBack() then gives what the file holds, up to one byte
    // more than was written (a file grown meanwhile shows as such), and lets the file go.
    // Throws FileError(CannotOpen) or FileError(CannotRead).
    virtual TextBlock ReadBack() = 0;
};

// A small file to encode into a temporary file of its own and read back, one of many handed
// to the system together.
struct ScratchJob {
    const std::string* source = nullptr;
    std::string temporary;  // created exclusively
    enum class State {
        NotDone,  // nothing made: the caller prepares the file alone
        Done,     // the temporary exists; text, length and sourceStamp are set
        Failed    // the temporary exists; failure names what failed on it, with its path
    } state = State::NotDone;
    std::uint64_t length = 0;  // of the text as written
    TextBlock text;            // read back, up to one byte more than written
    std::optional<FileStamp> sourceStamp;
    FileError::Kind failure = FileError::Kind::CannotWrite;
    std::string reason;  // the system's, for the failure; empty where it gave none
    bool failedReadingBack = false;
};

// Writes the text of `n` source bytes into `out`, which has room for the size the caller
// gave, and returns its length.
using SmallEncoder = std::size_t (*)(const unsigned char* in, std::size_t n, char* out);

enum class CreateMode {
    Replace,   // a new empty file, replacing any file of that name
    Exclusive  // fails when anything already stands at the name
};

// What the packaging core needs of the operating system. Paths are 8-bit text in the
// platform's native narrow encoding.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual char Separator() const = 0;
    // The longest path and the longest single name the system accepts, in bytes.
    virtual std::size_t MaxPathLength() const = 0;
    virtual std::size_t MaxNameLength() const = 0;

    // Entries in the order the system lists them, "." and ".." included where the system
    // gives them. False when the folder cannot be listed, or read to its end; `reason`, where
    // given, then receives the system's words for it (empty where it gave none).
    virtual bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                            std::string* reason = nullptr) = 0;
    // Best effort; failures pass silently.
    virtual void SetAttributes(const std::string& path, std::uint32_t attributes) = 0;

    virtual bool IsFile(const std::string& path) = 0;    // a regular file, links followed
    virtual bool IsFolder(const std::string& path) = 0;  // links followed
    virtual bool Exists(const std::string& path) = 0;    // anything at all, a broken link too
    // An identity shared by every path that leads to the same real folder.
    virtual std::optional<std::string> FolderIdentity(const std::string& path) = 0;
    // The text a symbolic link holds; nullopt for anything else. The default knows no links.
    virtual std::optional<std::string> LinkText(const std::string& path);
    // The full path with every link on the way resolved; nullopt when it leads to nothing, or
    // where the system cannot tell (the default). Throws FileError(CannotOpen) when the way
    // exists but may not be followed.
    virtual std::optional<std::string> RealPath(const std::string& path);

    // Shared for reading only while open. Throws FileError(CannotOpen).
    virtual std::unique_ptr<ByteSource> OpenRead(const std::string& path) = 0;
    // Shared with nobody, and readable by its owner alone: every file a run makes holds
    // project source until it is complete. Throws FileError(CannotCreate).
    virtual std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) = 0;
    // The whole content. Throws FileError(CannotOpen) or FileError(CannotRead).
    virtual TextBlock ReadAll(const std::string& path) = 0;

    // Create() and, once written, ReadAll() of the same name: the default takes those two
    // calls; a system may keep its handle open between them.
    virtual std::unique_ptr<ScratchFile> CreateScratch(const std::string& path, CreateMode mode);
    // The stamp of the regular file at the path now; nullopt when it cannot be opened or
    // cannot tell. The default opens the file.
    virtual std::optional<FileStamp> StampOf(const std::string& path);

    // Prepares what it can of the jobs with the system's calls for all of them handed over at
    // once: each source opened, read whole while it is small (at most `largest` bytes) and
    // unchanged, encoded with `encode` into room for `textRoom(n)` characters, its temporary
    // created, written and read back. Anything out of the ordinary leaves its job NotDone,
    // with nothing made. From any thread. False, with every job NotDone, where the system
    // offers no such way.
    virtual bool PrepareScratchJobs(ScratchJob* jobs, std::size_t count, std::size_t largest,
                                    SmallEncoder encode,
                                    std::uint64_t (*textRoom)(std::uint64_t n)) {
        (void)jobs;
        (void)count;
        (void)largest;
        (void)encode;
        (void)textRoom;
        return false;
    }

    // From now on, the paths below `folder` (and the folder itself) lead to the folder as it
    // is now, wherever it is renamed or moved meanwhile; an empty text ends that. Called only
    // while no other thread uses the system. False where the system cannot: paths stay whole.
    virtual bool AnchorAt(const std::string& folder) {
        (void)folder;
        return false;
    }

    virtual bool Remove(const std::string& path) = 0;
    // Moves a finished file over another, replacing it; the file then has the access of any
    // new file of the user's. False on failure, with the system's reason in `reason` where
    // given, as for ListFolder().
    virtual bool Rename(const std::string& from, const std::string& to,
                        std::string* reason = nullptr) = 0;
};

}  // namespace quillpack::packaging
