#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/file_system.h"
#include "packaging/inflate_text.h"

namespace quillpack::packaging {

// An installer script that is not one of ours, or one that has been damaged: what is wrong,
// and the line (counted from 1) where the reader found it.
class InstallerFormatError : public std::runtime_error {
  public:
    InstallerFormatError(std::uint64_t line, const std::string& problem)
        : std::runtime_error(problem), line_(line) {}
    std::uint64_t line() const { return line_; }

  private:
    std::uint64_t line_;
};

// Reads the data part of an installer script, the inverse of what the compile run writes:
// the header, the file entries one by one, the project variables. It streams: memory stays at
// its two buffers whatever the size of the script or of an entry, and it stops where the code
// block begins, which it leaves unread. Every deviation from the layout the packer writes
// (quoted form, Base64 alphabet and pads, lines of 76 characters joined by CR LF, the line end
// after a full block) is an InstallerFormatError; a failing read is a FileError.
class InstallerReader {
  public:
    explicit InstallerReader(ByteSource& source);
    ~InstallerReader();
    InstallerReader(const InstallerReader&) = delete;
    InstallerReader& operator=(const InstallerReader&) = delete;

    // Moves to the next entry, a file's or an empty folder's, reading and checking what is
    // left of the current one. False once the project variables have been read instead.
    bool NextEntry();
    const std::string& EntryName() const { return entryName_; }
    bool EntryIsFolder() const { return entryIsFolder_; }
    std::uint64_t EntryLine() const { return entryLine_; }
    // The next decoded bytes of the current entry, valid until the next call; empty once the
    // entry has ended and its layout has been checked to the end.
    std::string_view ReadPiece();
    // The bytes of the current entry decoded so far; its size once ReadPiece gave empty.
    std::uint64_t EntrySize() const { return entrySize_; }
    // Whether the entry is deflated (a compressed installer's), and the bytes it takes as
    // stored, its deflated size or else its size, once ReadPiece gave empty.
    bool EntryDeflated() const { return deflated_; }
    std::uint64_t EntryStoredSize() const { return deflated_ ? storedSize_ : entrySize_; }

    // Set once NextEntry returned false.
    const std::string& ProjectName() const { return projectName_; }
    const std::string& FirstFile() const { return firstFile_; }
    // The line on which the code block begins.
    std::uint64_t CodeBlockLine() const { return codeBlockLine_; }
    // The header's five lines, without their line ends, once the header has been read.
    const std::vector<std::string>& HeaderLines() const { return header_; }

    // The layout for projects of any size, whose program ("$AFTER_INSTALL = ...;" on) comes
    // before its data: known once NextEntry returned false the first time.
    bool Stepped() const { return stepped_; }
    // After the project variables: the next line of the program with its line end, if any,
    // as it stands in the file; false at the end of the program (the end of the file, or in
    // the stepped layout after its "__halt_compiler();" line). NextEntry then goes on with the
    // stepped layout's entries.
    bool ProgramLine(std::string& line);

  private:
    enum class State {
        Start,
        BetweenPieces,
        InEntry,
        EntryDone,
        Program,
        Data,
        InDataEntry,
        Finished
    };

    bool Fill(std::size_t wanted);  // at least `wanted` bytes buffered, or false at the end
    int Peek();                     // the next byte, or -1 at the end
    char Take();                    // the next byte; the end is an error
    void Expect(std::string_view text, const char* what);
    bool StartsWith(std::string_view text);
    std::string HeaderLine();
    std::string Literal(const char* what);
    void LineEnd(const char* after);
    void ReadHeader();
    void ReadProjectVariables();
    char* DecodeText(char* out, char* limit);
    std::string_view ReadDeflated();
    void EndOfText();
    std::uint64_t Number(const char* failure);
    std::uint32_t Checksum();
    void StartEntry();
    void DecodeDataLines(std::uint64_t bytes, char* out);
    void CheckName(const std::string& name, std::uint64_t pieceLine);
    bool NextDataEntry();
    std::string_view ReadDataPiece();
    [[noreturn]] void Fail(const std::string& problem) const;

    ByteSource& source_;
    std::unique_ptr<char[]> input_;
    std::unique_ptr<char[]> output_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool sourceEnded_ = false;
    std::uint64_t line_ = 1;
    State state_ = State::Start;

    std::string entryName_;
    bool entryIsFolder_ = false;
    std::uint64_t entryLine_ = 0;
    std::uint64_t entrySize_ = 0;
    // Where the entry's Base64 text stands: the column in its line, the characters of the
    // group begun and their bits, and whether pads or a line end came last.
    std::size_t column_ = 0;
    unsigned groupChars_ = 0;
    std::uint32_t groupBits_ = 0;
    bool padded_ = false;
    bool anyText_ = false;
    std::uint64_t textBytes_ = 0;  // decoded from the Base64 text

    // A deflated entry: its decoded text waiting to be inflated, and where the stream stands.
    bool deflated_ = false;
    bool inflating_ = false;
    std::uint64_t storedSize_ = 0;
    std::unique_ptr<char[]> packed_;
    std::size_t packedAt_ = 0;
    std::size_t packedEnd_ = 0;
    std::unique_ptr<Inflater> inflater_;

    std::string projectName_;
    std::string firstFile_;
    std::vector<std::string> header_;
    std::uint64_t codeBlockLine_ = 0;
    std::string lastProgramLine_;
    bool stepped_ = false;
    // The stepped layout's entry: its size and checksum as its entry line gives them, the
    // checksum of the bytes decoded so far, and the entries counted for the closing line.
    std::uint64_t dataSize_ = 0;
    std::uint32_t dataCrc_ = 0;
    std::uint32_t crcSoFar_ = 0;
    std::uint64_t dataEntries_ = 0;
};

}  // namespace quillpack::packaging
