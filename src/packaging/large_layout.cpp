#include "packaging/large_layout.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "packaging/base64_lines.h"
#include "packaging/cpus.h"
#include "packaging/crc32.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/large_program.h"
#include "packaging/parallel_work.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

namespace {

// Passes the reads on and tells the file system what it saw once the source is done with.
class ChecksummingSource final : public ByteSource {
  public:
    ChecksummingSource(std::unique_ptr<ByteSource> inner, ChecksummingFileSystem& owner,
                       std::string path)
        : inner_(std::move(inner)), owner_(owner), path_(std::move(path)) {
        // Taken at opening, so the entry line carries the mode and time the file had before its
        // bytes were read.
        sum_.meta = inner_->Meta();
    }
    // Recording waits for destruction and needs the end to have been seen: a source given up
    // halfway leaves the path's earlier sum, if any, as it was. The owner is held by reference and
    // must outlive the source.
    ~ChecksummingSource() override {
        if (atEnd_)
            owner_.Record(path_, sum_);
    }
    std::size_t Read(void* buffer, std::size_t n) override {
        const std::size_t got = inner_->Read(buffer, n);
        sum_.crc = Crc32(sum_.crc, buffer, got);
        sum_.size += got;
        // Only a short read counts as the end. A reader that asks for exactly the bytes left must
        // read once more, getting 0, or the sum is not recorded.
        if (got < n)
            atEnd_ = true;
        return got;
    }
    std::optional<FileStamp> Stamp() override { return inner_->Stamp(); }
    std::optional<FileMeta> Meta() override { return inner_->Meta(); }

  private:
    std::unique_ptr<ByteSource> inner_;
    ChecksummingFileSystem& owner_;
    std::string path_;
    ChecksummingFileSystem::Sum sum_;
    bool atEnd_ = false;
};

}  // namespace

std::optional<ChecksummingFileSystem::Sum> ChecksummingFileSystem::SumOf(
    const std::string& path) const {
    // The sum is copied out under the lock, so a later Record for the same path cannot change what
    // the caller holds.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sums_.find(path);
    if (it == sums_.end())
        return std::nullopt;
    return it->second;
}

void ChecksummingFileSystem::Record(const std::string& path, Sum sum) {
    std::lock_guard<std::mutex> lock(mutex_);
    sums_[path] = sum;
}

std::unique_ptr<ByteSource> ChecksummingFileSystem::OpenRead(const std::string& path) {
    return std::make_unique<ChecksummingSource>(inner_.OpenRead(path), *this, path);
}

namespace {

// The quoted form, with line breaks as \r and \n: the entry stays on its line.
std::string EntryLineName(std::string_view relativeName) {
    std::string name = "'";
    for (const char c : QuotedForm(relativeName)) {
        if (c == '\r') {
            name += "\\r";
        } else if (c == '\n') {
            name += "\\n";
        } else {
            name += c;
        }
    }
    return name + "'";
}

}  // namespace

std::string LargeFolderLine(std::string_view relativeName) {
    return EntryLineName(relativeName) + " FOLDER";
}

std::string LargeEntryLine(std::string_view relativeName, std::uint64_t size, std::uint32_t crc,
                           const std::optional<FileMeta>& meta) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc));
    std::string line = EntryLineName(relativeName) + " " + std::to_string(size) + " " + hex;
    if (meta) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(meta->permissions & 07777));
        line += ' ';
        line += mode;
        line += ' ';
        line += std::to_string(meta->modified < 0 ? 0 : meta->modified);
    }
    return line;
}

namespace {

// The size and CRC-32 of the bytes whose text this is, with the text's last line end taken off.
// Throws FileError(Changed) when the text is not that of the bytes last read.
ChecksummingFileSystem::Sum CheckedText(const ChecksummingFileSystem& sums, const std::string& path,
                                        TextBlock& text) {
    // A text that ends on a whole block keeps the line end of its last line.
    if (text.size() >= kCrLf.size() && text.view().substr(text.size() - kCrLf.size()) == kCrLf)
        text.resize(text.size() - kCrLf.size());
    const std::optional<ChecksummingFileSystem::Sum> sum = sums.SumOf(path);
    std::uint64_t expected = sum ? EncodedSize(sum->size) : 0;
    // For a size that is a whole number of blocks, EncodedSize counts the line end that was taken
    // off above, so it comes off here too. Zero is also a multiple of the block size, but an empty
    // file has no line end to subtract.
    if (sum && sum->size % kBlockBytes == 0 && sum->size > 0)
        expected -= kCrLf.size();
    if (!sum || expected != text.size())
        throw FileError(FileError::Kind::Changed, path);
    return *sum;
}

// Release function for pieces that only point into a text owned by held_; freeing there would
// release memory the piece does not own.
void KeepNothing(char*, std::size_t) {}

}  // namespace

void LargeLayout::AppendEntry(ScriptBuffer& script, std::string_view relativeName,
                              const std::string& path, TextBlock&& text) {
    // Here every line end is the joining one.
    const ChecksummingFileSystem::Sum sum = CheckedText(sums_, path, text);
    // Each entry starts with the line end of what precedes it, since the text comes without its
    // last one. An empty file adds its entry line alone, with no blank line for data.
    script.Append(kCrLf);
    script.Append(LargeEntryLine(relativeName, sum.size, sum.crc, sum.meta));
    if (!text.empty()) {
        script.Append(kCrLf);
        script.Append(std::move(text));
    }
}

namespace {

// A deflated file's entry line; the sums it was read with must be those of the bytes deflated.
std::string DeflatedEntryLine(const ChecksummingFileSystem& sums, std::string_view relativeName,
                              const std::string& path, const DeflatedEntry& entry) {
    const std::optional<ChecksummingFileSystem::Sum> sum = sums.SumOf(path);
    if (!sum || sum->size != entry.size || sum->crc != entry.crc)
        throw FileError(FileError::Kind::Changed, path);
    return LargeEntryLine(relativeName, sum->size, sum->crc, sum->meta) +
           std::string(kDeflatedMark);
}

}  // namespace

void LargeLayout::AppendDeflatedEntry(ScriptBuffer& script, std::string_view relativeName,
                                      const std::string& path, TextBlock&& text,
                                      const DeflatedEntry& entry) {
    script.Append(kCrLf);
    script.Append(DeflatedEntryLine(sums_, relativeName, path, entry));
    script.Append(kCrLf);
    script.Append(std::move(text));
}

void LargeLayout::AppendFolder(ScriptBuffer& script, std::string_view relativeName) {
    script.Append(kCrLf);
    script.Append(LargeFolderLine(relativeName));
}

void LargeLayout::AppendEnd(ScriptBuffer& script, std::size_t entries) {
    script.Append(kCrLf);
    script.Append("END " + std::to_string(entries));
    script.Append(kCrLf);
}

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325u;

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

std::string Hex(std::uint64_t value, int digits) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%0*llx", digits, static_cast<unsigned long long>(value));
    return hex;
}

}  // namespace

std::uint32_t Crc32WithoutCr(std::uint32_t crc, std::string_view bytes, std::uint64_t* kept) {
    // Gathered into a buffer: one checksum call for many lines.
    char buffer[16384];
    std::size_t held = 0;
    std::uint64_t total = 0;
    while (!bytes.empty()) {
        const void* cr = std::memchr(bytes.data(), '\r', bytes.size());
        std::size_t run = cr ? static_cast<const char*>(cr) - bytes.data() : bytes.size();
        const std::size_t skip = cr ? run + 1 : run;
        for (const char* from = bytes.data(); run > 0;) {
            const std::size_t take = std::min(run, sizeof buffer - held);
            std::memcpy(buffer + held, from, take);
            held += take;
            from += take;
            run -= take;
            if (held == sizeof buffer) {
                crc = Crc32(crc, buffer, held);
                total += held;
                held = 0;
            }
        }
        bytes.remove_prefix(skip);
    }
    if (kept != nullptr)
        *kept = total + held;
    return Crc32(crc, buffer, held);
}

std::string VolumeLine(std::size_t number, std::uint64_t build, std::uint32_t crc) {
    return "VOLUME " + std::to_string(number) + " " + Hex(build, 16) + " " + Hex(crc, 8);
}

DataFileLayout::DataFileLayout(const ChecksummingFileSystem& sums, std::string projectName,
                               std::uint64_t volumeSize)
    : sums_(sums),
      projectName_(std::move(projectName)),
      volumeSize_(volumeSize),
      // Builds cut into other volumes are other builds, though their entries agree.
      build_(Fnv1a(kFnvOffset, std::to_string(volumeSize) + "\n")) {}

std::string DataFileLayout::DataFileName(std::size_t volume) const {
    return packaging::DataFileName(projectName_, volumeSize_ > 0 ? volume + 1 : 0);
}

DataFileLayout::Volume& DataFileLayout::NewVolume() {
    volumes_.emplace_back();
    Volume& volume = volumes_.back();
    volume.text.Append(kDataFileFirstLine);
    volume.text.Append(kCrLf);
    // Of its final length: the build and the checksum are filled in at the end.
    volume.text.Append(VolumeLine(volumes_.size(), 0, 0));
    volume.text.Append(kCrLf);
    volume.lines = 2;
    volume.dataAt = volume.text.Size();
    return volume;
}

DataFileLayout::Volume& DataFileLayout::Room(std::uint64_t bytes) {
    if (volumes_.empty() || (volumeSize_ > 0 && volumes_.back().text.Size() + bytes > volumeSize_))
        return NewVolume();
    return volumes_.back();
}

void DataFileLayout::AppendLine(std::string_view line) {
    Volume& volume = Room(line.size() + kCrLf.size());
    volume.text.Append(line);
    volume.text.Append(kCrLf);
    ++volume.lines;
    build_ = Fnv1a(Fnv1a(build_, line), "\n");
}

void DataFileLayout::AppendText(TextBlock&& text) {
    // Lines of 76 characters and their line ends; the last line's end is not in the text.
    constexpr std::uint64_t kLine = 76 + kCrLf.size();
    const std::uint64_t total = text.size() + kCrLf.size();
    const std::uint64_t lines = (total + kLine - 1) / kLine;
    Volume* volume = &Room(0);
    const std::uint64_t room =
        volumeSize_ == 0 ? total : volumeSize_ - std::min(volumeSize_, volume->text.Size());
    if (total <= room) {
        volume->text.Append(std::move(text));
        volume->text.Append(kCrLf);
        volume->lines += lines;
        return;
    }
    // Cut at line ends: every line but the last is of full length.
    held_.push_back(std::move(text));
    TextBlock& whole = held_.back();
    std::uint64_t at = 0;
    std::uint64_t left = room;
    while (at < total) {
        std::uint64_t take = total - at <= left ? total - at : left / kLine * kLine;
        if (take == 0) {
            volume = &NewVolume();
            left = volumeSize_ - volume->text.Size();
            continue;
        }
        const std::uint64_t textEnd = std::min<std::uint64_t>(at + take, whole.size());
        volume->text.Append(TextBlock::Adopt(whole.data() + at, textEnd - at, KeepNothing));
        if (at + take == total)
            volume->text.Append(kCrLf);
        volume->lines += (take + kLine - 1) / kLine;
        at += take;
        left = 0;
    }
}

void DataFileLayout::AppendEntry(ScriptBuffer& script, std::string_view relativeName,
                                 const std::string& path, TextBlock&& text) {
    (void)script;
    const ChecksummingFileSystem::Sum sum = CheckedText(sums_, path, text);
    AppendLine(LargeEntryLine(relativeName, sum.size, sum.crc, sum.meta));
    if (!text.empty())
        AppendText(std::move(text));
}

void DataFileLayout::AppendDeflatedEntry(ScriptBuffer& script, std::string_view relativeName,
                                         const std::string& path, TextBlock&& text,
                                         const DeflatedEntry& entry) {
    (void)script;
    AppendLine(DeflatedEntryLine(sums_, relativeName, path, entry));
    // Piece by piece, so that a volume is cut at line ends of the pieces' texts.
    held_.push_back(std::move(text));
    char* whole = held_.back().data();
    for (const DeflatedEntry::Piece& piece : entry.pieces) {
        AppendLine(std::string_view(whole + piece.lineAt, piece.lineLength));
        AppendText(TextBlock::Adopt(whole + piece.textAt, piece.textLength, KeepNothing));
    }
}

void DataFileLayout::AppendFolder(ScriptBuffer& script, std::string_view relativeName) {
    (void)script;
    AppendLine(LargeFolderLine(relativeName));
}

void DataFileLayout::AppendEnd(ScriptBuffer& script, std::size_t entries) {
    AppendLine("END " + std::to_string(entries));
    const std::vector<std::uint32_t> crcs = VolumeSums();
    for (const std::uint32_t crc : crcs)
        build_ = Fnv1a(build_, Hex(crc, 8) + "\n");
    for (std::size_t v = 0; v < volumes_.size(); ++v) {
        volumes_[v].text.Overwrite(kDataFileFirstLine.size() + kCrLf.size(),
                                   VolumeLine(v + 1, build_, crcs[v]));
        script.Append(kCrLf);
        script.Append("DATA " + std::to_string(volumes_[v].text.Size()) + " " +
                      std::to_string(volumes_[v].lines) + " " + Hex(build_, 16) + " " +
                      Hex(crcs[v], 8) + " " + DataFileName(v));
    }
    script.Append(kCrLf);
}

std::vector<std::uint32_t> DataFileLayout::VolumeSums() const {
    // Stretches of a few MiB, each summed on a thread, then joined in their order.
    struct Stretch {
        std::size_t volume;
        std::string_view bytes;
        std::uint32_t crc = 0;
        std::uint64_t kept = 0;
    };
    constexpr std::size_t kStretch = std::size_t{8} << 20;
    std::vector<Stretch> stretches;
    for (std::size_t v = 0; v < volumes_.size(); ++v) {
        std::uint64_t skip = volumes_[v].dataAt;
        for (const TextBlock& piece : volumes_[v].text.Pieces()) {
            const std::uint64_t from = std::min<std::uint64_t>(skip, piece.size());
            skip -= from;
            for (std::string_view left = piece.view().substr(from); !left.empty();) {
                const std::size_t take = std::min(kStretch, left.size());
                stretches.push_back({v, left.substr(0, take)});
                left.remove_prefix(take);
            }
        }
    }
    std::atomic<std::size_t> next{0};
    const unsigned threads = static_cast<unsigned>(std::max<std::size_t>(
        1, std::min<std::size_t>({UsableCpus(), kMaxWorkThreads, stretches.size()})));
    RunOnThreads(
        threads,
        [&](unsigned, const std::atomic<bool>& stop) {
            for (std::size_t k; !stop && (k = next++) < stretches.size();)
                stretches[k].crc = Crc32WithoutCr(0, stretches[k].bytes, &stretches[k].kept);
        },
        [] {});
    std::vector<std::uint32_t> sums(volumes_.size(), 0);
    for (const Stretch& stretch : stretches) {
        // A stretch is a few MiB, within the plain offset of every zlib (32 bits on Windows,
        // where the 64-bit call is not declared).
        sums[stretch.volume] = static_cast<std::uint32_t>(
            crc32_combine(sums[stretch.volume], stretch.crc, static_cast<z_off_t>(stretch.kept)));
    }
    return sums;
}

std::vector<ScriptLayout::SideFile> DataFileLayout::SideFiles(const std::string& scriptPath) const {
    const std::string scriptName = ScriptFileName(projectName_);
    const std::string folder = scriptPath.substr(0, scriptPath.size() - scriptName.size());
    std::vector<SideFile> files;
    for (std::size_t v = 0; v < volumes_.size(); ++v)
        files.push_back({folder + DataFileName(v), &volumes_[v].text});
    return files;
}

// Both layouts are built and share one checksumming file system; the flag only selects which is
// handed out. The run has to read through Files(), or the layouts find no sums and AppendEntry
// throws.
SteppedRun::SteppedRun(FileSystem& fs, const std::string& projectName, bool dataFile,
                       std::uint64_t volumeSize)
    : checksummed_(fs),
      large_(checksummed_),
      data_(checksummed_, projectName, volumeSize),
      dataFile_(dataFile) {}

std::string SteppedRun::ScriptStart(const CompileInputs& inputs, char separator,
                                    std::string_view header, std::string_view program,
                                    AfterInstall after) {
    return LargeScriptStart(header, inputs.projectName,
                            RelativeName(inputs.indexFile, inputs.projectDir, separator), program,
                            after);
}

const std::vector<std::string>& LargeProgramLines(Protection protection) {
    // One program whatever the installer does afterwards: the line before it says that.
    static const std::vector<std::string> open =
        AssembledProgramLines(kLargeProgramSource, {Protection::None});
    static const std::vector<std::string> gated =
        AssembledProgramLines(kLargeProgramSource, {Protection::Password});
    return protection == Protection::Password ? gated : open;
}

std::string LargeScriptStart(std::string_view header, std::string_view projectName,
                             std::string_view firstFileRelativeName, std::string_view program,
                             AfterInstall after) {
    std::string text(header);
    text += ProjectVariables(projectName, firstFileRelativeName);
    text += SteppedProgram(program, after);
    return text;
}

}  // namespace quillpack::packaging
