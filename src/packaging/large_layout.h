#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"
#include "packaging/forwarding_file_system.h"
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
class ChecksummingFileSystem final : public ForwardingFileSystem {
  public:
    struct Sum {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };

    using ForwardingFileSystem::ForwardingFileSystem;

    // The last complete read of the file; nullopt if it was never read.
    std::optional<Sum> SumOf(const std::string& path) const;
    void Record(const std::string& path, Sum sum);

    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override;
    // The fast paths of the file system below, which the forwarding defaults would replace
    // by their plain forms.
    std::unique_ptr<ScratchFile> CreateScratch(const std::string& path, CreateMode mode) override {
        return inner_.CreateScratch(path, mode);
    }
    std::optional<FileStamp> StampOf(const std::string& path) override {
        return inner_.StampOf(path);
    }

  private:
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
