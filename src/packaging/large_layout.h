#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"
#include "packaging/file_system.h"
#include "packaging/script_layout.h"

namespace quillpack::packaging {

// The installer for projects of any size: the program first, then `__halt_compiler();` and
// the data as text lines, which the program reads a few at a time over as many requests as
// it needs:
//   'quoted/relative name' SIZE CRC32      (CRC32 as eight lower-case hex digits)
//   Base64 lines of 76 characters, as many as SIZE gives, the last one shorter
//   ...
//   END COUNT
// Only lines are read, never byte offsets from the packing machine, so an upload that
// changes the line ends leaves the script installable.

// Learns the size and CRC-32 of every file as the run reads it.
class ChecksummingFileSystem final : public FileSystem {
  public:
    struct Sum {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };

    explicit ChecksummingFileSystem(FileSystem& inner) : inner_(inner) {}

    // The last complete read of the file; nullopt if it was never read.
    std::optional<Sum> SumOf(const std::string& path) const;
    void Record(const std::string& path, Sum sum);

    char Separator() const override { return inner_.Separator(); }
    std::size_t MaxPathLength() const override { return inner_.MaxPathLength(); }
    std::size_t MaxNameLength() const override { return inner_.MaxNameLength(); }
    bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
        return inner_.ListFolder(folder, entries);
    }
    void SetAttributes(const std::string& path, std::uint32_t attributes) override {
        inner_.SetAttributes(path, attributes);
    }
    bool IsFile(const std::string& path) override { return inner_.IsFile(path); }
    bool IsFolder(const std::string& path) override { return inner_.IsFolder(path); }
    bool Exists(const std::string& path) override { return inner_.Exists(path); }
    std::optional<std::string> FolderIdentity(const std::string& path) override {
        return inner_.FolderIdentity(path);
    }
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override;
    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        return inner_.Create(path, mode);
    }
    TextBlock ReadAll(const std::string& path) override { return inner_.ReadAll(path); }
    std::unique_ptr<ScratchFile> CreateScratch(const std::string& path, CreateMode mode) override {
        return inner_.CreateScratch(path, mode);
    }
    std::optional<FileStamp> StampOf(const std::string& path) override {
        return inner_.StampOf(path);
    }
    bool Remove(const std::string& path) override { return inner_.Remove(path); }
    bool Rename(const std::string& from, const std::string& to) override {
        return inner_.Rename(from, to);
    }

  private:
    FileSystem& inner_;
    mutable std::mutex mutex_;
    std::map<std::string, Sum> sums_;
};

class LargeLayout final : public ScriptLayout {
  public:
    explicit LargeLayout(const ChecksummingFileSystem& sums) : sums_(sums) {}
    // Throws FileError(Changed) when the text is not that of the bytes last read.
    void AppendEntry(ScriptBuffer& script, std::string_view relativeName, const std::string& path,
                     TextBlock&& text) override;
    void AppendEnd(ScriptBuffer& script, std::size_t entries) override;

  private:
    const ChecksummingFileSystem& sums_;
};

// The program of this layout, one entry per line, without line ends and untranslated.
const std::vector<std::string>& LargeProgramLines();

// Everything before the data: the header, the project variables, the program (each line
// followed by CR LF) and the line that ends PHP's reading.
std::string LargeScriptStart(std::string_view header, std::string_view projectName,
                             std::string_view firstFileRelativeName, std::string_view program,
                             AfterInstall after);

// The entry line of a file.
std::string LargeEntryLine(std::string_view relativeName, std::uint64_t size, std::uint32_t crc);

}  // namespace quillpack::packaging
