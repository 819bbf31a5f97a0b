#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/entry_reader.h"
#include "packaging/file_system.h"
#include "packaging/inflate_text.h"
#include "packaging/installer_reader.h"

namespace quillpack::packaging {

// Damage in one of the files of a stepped installer: the file as named beside the installer
// (empty: the installer itself) and the line.
class SteppedFormatError : public InstallerFormatError {
  public:
    SteppedFormatError(std::string file, std::uint64_t line, const std::string& problem)
        : InstallerFormatError(line, problem), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// Reads the two-file layout: the program's names (its project variables), the data files that
// the lines after its `__halt_compiler();` name, beside it, and the entries they hold, the
// inverse of what the compile run writes (the program itself InstallerReader reads). Memory
// stays at a few lines and one piece whatever the sizes. Line ends may be CR LF or LF, as the
// installer takes them; everything else is checked as the packer writes it: each data file's
// presence, size, first line, build and number (its line VOLUME) and the checksum of its
// lines, the entry lines, the number and length of the Base64 lines, the alphabet and the
// pads, each file's CRC-32 and the closing count. Damage is a SteppedFormatError, a failing
// read a FileError.
class SteppedReader final : public EntryReader {
  public:
    // Whether the file is the program of the two-file layout: a line "__halt_compiler();"
    // before any ordinary file entry, and lines after it that name data files.
    static bool HasDataFiles(FileSystem& fs, const std::string& installer);

    SteppedReader(FileSystem& fs, const std::string& installer);
    ~SteppedReader() override;

    bool NextEntry() override;
    const std::string& EntryName() const override { return entryName_; }
    bool EntryIsFolder() const override { return entryIsFolder_; }
    std::string_view ReadPiece() override;
    std::uint64_t EntrySize() const override { return done_; }
    bool EntryDeflated() const override { return deflated_; }
    std::uint64_t EntryStoredSize() const override { return deflated_ ? stored_ : done_; }
    const std::string& ProjectName() const override { return projectName_; }
    const std::string& FirstFile() const override { return firstFile_; }

    // The data files' names, in their order.
    const std::vector<std::string>& DataFiles() const { return dataNames_; }

  private:
    class Lines;
    bool NextLine(std::string& line);
    void DecodeLines(std::uint64_t bytes, std::string& into);
    void OpenData(std::size_t index);
    // Throws where the lines of the data file read now do not give the checksum written.
    void CheckVolumeSum() const;
    [[noreturn]] void Fail(const std::string& problem) const;

    FileSystem& fs_;
    std::string folder_;  // the installer's, with its separator
    std::vector<std::string> dataNames_;
    std::vector<std::string>
        volumeLines_;  // each data file's line VOLUME, as the installer names it
    std::size_t dataIndex_ = 0;
    std::unique_ptr<Lines> lines_;
    std::string current_;  // the data file read now, as Fail names it; empty: the installer

    std::string projectName_;
    std::string firstFile_;
    std::string entryName_;
    bool entryIsFolder_ = false;
    std::string entryFile_;  // the file that holds its entry line
    std::uint64_t entryLine_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
    std::uint32_t want_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t entries_ = 0;
    bool inEntry_ = false;
    bool finished_ = false;
    std::string line_;
    std::string piece_;
    // A deflated entry's: the bytes stored so far, a piece's stored bytes and its inflater.
    bool deflated_ = false;
    std::uint64_t stored_ = 0;
    std::string packed_;
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace quillpack::packaging
