/*
 * Reads an installer script in one forward pass and throws InstallerFormatError, with a line
 * number, at the first thing that differs from the packer's form. A caller asks NextEntry() for an
 * entry, ReadPiece() for its bytes and ProgramLine() for the program; state_ records which of
 * these has something to give. In the ordinary layout the entries come first and the program ends
 * the file. In the stepped layout NextEntry() returns false at the program, and further calls then
 * give the data entries behind it. Parsing shares one input buffer, and decoded bytes go out in
 * one output buffer that is used again for each piece.
 */
#include "packaging/installer_reader.h"

#include <array>
#include <cstring>

#include "packaging/base64_lines.h"
#include "packaging/crc32.h"
#include "packaging/deflate_text.h"
#include "packaging/installer_format.h"

namespace quillpack::packaging {

namespace {

// No call of Fill() may ask for more than this, or its loop could never be satisfied.
constexpr std::size_t kInputCapacity = 1 << 20;
// Three quarters of the input buffer, the ratio of bytes to Base64 characters.
constexpr std::size_t kOutputCapacity = 768 << 10;
// A deflated entry's text is decoded this much at a time; a stepped layout's piece fits.
constexpr std::size_t kPackedCapacity = kDeflatePiece + 2048;
// The stepped layout's lines decoded at once.
constexpr std::size_t kDataChunk = (kOutputCapacity / kLineBytes - 1) * kLineBytes;
// Longer names and header lines than this are not what the packer writes; the bound keeps the
// reader's memory fixed on a file that is not ours.
constexpr std::size_t kMaxLiteral = 1 << 20;
// Also the longest text that ProgramLine() returns at once.
constexpr std::size_t kMaxHeaderLine = 64 << 10;
constexpr const std::array<unsigned char, 256>& kDecode = kBase64Values;

// A printable character appears in quotes, anything else as its value: a line feed gives byte
// 0x0A, a space byte 0x20.
std::string Shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 32 && byte < 127)
        return std::string("'") + c + "'";
    const char digits[] = "0123456789ABCDEF";
    return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 15];
}

// The packer's relative names never climb out of the project folder; an installer holding
// such a name would write outside its own folder on the server.
bool StaysInside(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t begin = 0;
    // The bound includes the size itself, so a name ending in "/" yields an empty last part: for
    // "a/" the second round begins at 2, finds nothing and refuses the name.
    while (begin <= name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace

InstallerReader::InstallerReader(ByteSource& source)
    : source_(source), input_(new char[kInputCapacity]), output_(new char[kOutputCapacity]) {}

InstallerReader::~InstallerReader() = default;

// Reports the line reached so far. Where the fault belongs to an earlier line, callers set line_
// back first or throw the error themselves.
void InstallerReader::Fail(const std::string& problem) const {
    throw InstallerFormatError(line_, problem);
}

// Makes at least `wanted` unread bytes available at begin_. False means the source ended first;
// the fewer bytes that remain are still there to read.
bool InstallerReader::Fill(std::size_t wanted) {
    if (end_ - begin_ >= wanted)
        return true;
    if (sourceEnded_)
        return false;
    // Unread bytes move to the front to make room, so pointers into the input buffer do not
    // survive a call that reads.
    std::memmove(input_.get(), input_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < wanted && !sourceEnded_) {
        const std::size_t room = kInputCapacity - end_;
        const std::size_t got = source_.Read(input_.get() + end_, room);
        end_ += got;
        // ByteSource gives fewer bytes than asked only at the end of the data, and throws on a
        // failed read, so a short read can be taken for the end.
        if (got < room)
            sourceEnded_ = true;
    }
    return end_ - begin_ >= wanted;
}

// The byte goes through unsigned char, so 0xFF gives 255 and is not mistaken for the end, -1.
int InstallerReader::Peek() {
    if (!Fill(1))
        return -1;
    return static_cast<unsigned char>(input_[begin_]);
}

// Counts a line at each LF taken. Code that moves begin_ past a line end by itself must count the
// line too.
char InstallerReader::Take() {
    if (!Fill(1))
        Fail("the script ends too early");
    const char c = input_[begin_++];
    if (c == '\n')
        ++line_;
    return c;
}

// Takes the text only when all of it matches; otherwise nothing moves, so callers can try one
// alternative after another.
bool InstallerReader::StartsWith(std::string_view text) {
    if (!Fill(text.size()) || std::memcmp(input_.get() + begin_, text.data(), text.size()) != 0)
        return false;
    begin_ += text.size();  // the texts asked for hold no line end
    return true;
}

void InstallerReader::Expect(std::string_view text, const char* what) {
    if (!StartsWith(text))
        Fail(std::string("expected \"") + std::string(text) + "\" " + what);
}

// Tells a bare LF apart from other faults, since a script whose line ends were converted fails
// here first.
void InstallerReader::LineEnd(const char* after) {
    const int c = Peek();
    if (c == '\n')
        Fail(std::string("a line end of LF alone ") + after + ", where the packer writes CR LF");
    if (c != '\r' || !Fill(2) || input_[begin_ + 1] != '\n')
        Fail(std::string("no CR LF ") + after);
    begin_ += 2;
    ++line_;
}

// Stops before the line end and leaves it to LineEnd(), which refuses a CR without its LF.
std::string InstallerReader::HeaderLine() {
    std::string text;
    for (;;) {
        const int c = Peek();
        if (c == -1)
            Fail("the script ends inside its header");
        if (c == '\r' || c == '\n')
            return text;
        if (text.size() == kMaxHeaderLine)
            Fail("not an installer script written by Quillpack: a header line of over 64 KiB");
        text += Take();
    }
}

void InstallerReader::ReadHeader() {
    // Kept before it is checked, so header_ holds the lines in the order read.
    header_.push_back(HeaderLine());
    if (header_.back() != "<?php") {
        Fail("not an installer script written by Quillpack: it does not begin with \"<?php\"");
    }
    LineEnd("in the header");
    // Lines 2, 3 and 5 are interface texts that a catalog may translate.
    for (int line = 2; line <= 5; ++line) {
        const std::string text = HeaderLine();
        header_.push_back(text);
        if (line == 4 && !text.empty()) {
            Fail(
                "not an installer script written by Quillpack: the header's fourth line is not "
                "empty");
        }
        LineEnd("in the header");
    }
}

// Begins after the opening quote and takes the closing one. A line end inside is part of the value
// and is counted by Take(), so the reader may be several lines further on afterwards. Written
// it\'s, the value is it's.
std::string InstallerReader::Literal(const char* what) {
    std::string value;
    for (;;) {
        if (Peek() == -1)
            Fail(std::string("the script ends inside the quoted ") + what);
        const char c = Take();
        if (c == '\'')
            return value;
        if (value.size() == kMaxLiteral)
            Fail(std::string("a quoted ") + what + " of over 1 MiB");
        if (c != '\\') {
            value += c;
            continue;
        }
        if (Peek() == -1)
            Fail(std::string("the script ends inside the quoted ") + what);
        const char escaped = Take();
        if (escaped != '\\' && escaped != '\'') {
            Fail(std::string("a backslash before ") + Shown(escaped) + " in the quoted " + what +
                 ", where the packer puts one only before a backslash or a single quote");
        }
        value += escaped;
    }
}

// Moves to the next file or folder entry. False means that the entries of this part are over: the
// program follows, or the script is finished.
bool InstallerReader::NextEntry() {
    if (state_ == State::Start) {
        ReadHeader();
        state_ = State::BetweenPieces;
        // The stepped layout puts its project variables straight after the header.
        if (StartsWith(kProjectNameStart)) {
            ReadProjectVariables();
            return false;
        }
    }
    // A caller may leave an entry half read; the rest is still decoded here, so its checks are
    // made too. inflating_ is tested by itself because the text may be all decoded while inflated
    // bytes are still to come.
    while (state_ == State::InEntry || state_ == State::InDataEntry || inflating_)
        ReadPiece();
    // Asking for an entry while the program is unread skips the program. The stepped layout leaves
    // this loop in State::Data, the ordinary one in State::Finished.
    for (std::string skipped; state_ == State::Program;)
        ProgramLine(skipped);
    if (state_ == State::Data)
        return NextDataEntry();
    if (state_ == State::Finished)
        return false;

    // In the ordinary layout the line end belongs to the start of a piece, not to the end of the
    // one before, so after the header's own last line end one more is due.
    LineEnd(state_ == State::EntryDone ? "after a file entry" : "after the header");
    // Remembered before the name is read, as a quoted name may run over several lines.
    const std::uint64_t pieceLine = line_;
    entryIsFolder_ = false;
    deflated_ = false;
    if (StartsWith("$folders[] = '")) {
        entryName_ = Literal("folder name");
        Expect(";", "after the folder name");
        CheckName(entryName_, pieceLine);
        entryIsFolder_ = true;
        entryLine_ = pieceLine;
        entrySize_ = 0;
        state_ = State::EntryDone;
        return true;
    }
    if (StartsWith("$files['")) {
        entryName_ = Literal("file name");
        // A compressed installer's deflated entry: array(SIZE, 'CRC32', 'TEXT').
        deflated_ = StartsWith("] = array(");
        if (deflated_) {
            // The size and checksum stand before the text, so the entry can be judged while it is
            // being inflated.
            dataSize_ = Number("no size in bytes after \"array(\"");
            Expect(", '", "after the size");
            dataCrc_ = Checksum();
            Expect("', '", "after the checksum");
        } else {
            Expect("] = '", "after the file name");
        }
        CheckName(entryName_, pieceLine);
        entryLine_ = pieceLine;
        // Depends on deflated_, dataSize_ and entryLine_, which must be set by now.
        StartEntry();
        column_ = 0;
        groupChars_ = 0;
        groupBits_ = 0;
        padded_ = false;
        anyText_ = false;
        textBytes_ = 0;
        // Stays set until ReadDeflated() has seen the stream's end, which may be later than the
        // end of the text.
        inflating_ = deflated_;
        state_ = State::InEntry;
        return true;
    }
    // The project name closes the list of entries; what comes after its two lines is the program.
    if (StartsWith(kProjectNameStart)) {
        ReadProjectVariables();
        return false;
    }
    Fail(
        "neither a file entry (\"$files['\"), a folder entry (\"$folders[] = '\") nor the "
        "project name (\"$PROJ_NAME = '\")");
}

// Takes nineteen digits at most, which fit 64 bits. A twentieth stays unread, and the text
// expected next then fails to match.
std::uint64_t InstallerReader::Number(const char* failure) {
    std::string digits;
    while (Peek() >= '0' && Peek() <= '9' && digits.size() < 19)
        digits += Take();
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
        Fail(failure);
    return std::stoull(digits);
}

std::uint32_t InstallerReader::Checksum() {
    std::uint32_t crc = 0;
    for (int i = 0; i < 8; ++i) {
        const int c = Peek();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            Fail("no checksum of eight lower-case hexadecimal digits after the size");
        Take();
        // Each digit pushes the earlier ones up by four bits, so eight fill the 32 exactly:
        // "0000001f" ends as 1 * 16 + 15 = 31.
        crc = (crc << 4) | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return crc;
}

// Clears the running totals of an entry. A deflated one also needs the text buffer and the
// inflater, made at the first such entry and used again for later ones.
void InstallerReader::StartEntry() {
    entrySize_ = 0;
    crcSoFar_ = 0;
    storedSize_ = 0;
    if (!deflated_)
        return;
    // The packer stores an empty file as it is.
    if (dataSize_ == 0)
        throw InstallerFormatError(
            entryLine_, "a deflated entry of no bytes, which the packer stores as it is");
    if (!packed_)
        packed_.reset(new char[kPackedCapacity]);
    if (!inflater_)
        inflater_ = std::make_unique<Inflater>();
    inflater_->Reset();
    // An equal start and end mean that no decoded text waits, so ReadDeflated() begins by decoding
    // some.
    packedAt_ = packedEnd_ = 0;
}

// Called with the start of the project name line already taken.
void InstallerReader::ReadProjectVariables() {
    projectName_ = Literal("project name");
    Expect(";", "after the project name");
    LineEnd("after the project name");
    Expect(kFirstFileStart, "after the project name line");
    firstFile_ = Literal("first file");
    Expect(";", "after the first file");
    LineEnd("after the first file");
    if (Peek() == -1)
        Fail("the script ends where its program should begin");
    // The program's first line, for placing differences found in the lines that ProgramLine()
    // returns.
    codeBlockLine_ = line_;
    // The ordinary program begins with its pictures; the stepped one with what the installer
    // does after installing.
    const auto startsWith = [this](std::string_view start) {
        // Looks without taking, unlike StartsWith(): this line is part of the program and must
        // still come out of ProgramLine().
        return Fill(start.size()) &&
               std::memcmp(input_.get() + begin_, start.data(), start.size()) == 0;
    };
    stepped_ = startsWith(kAfterInstallStart) || startsWith(kEarlierKeepStart);
    state_ = State::Program;
}

// Sets line_ back to the entry's first line before failing, as the name has been read past by now.
void InstallerReader::CheckName(const std::string& name, std::uint64_t pieceLine) {
    if (name.find('\0') != std::string::npos) {
        line_ = pieceLine;
        Fail("a file name that holds a NUL byte, which no file name can hold");
    }
    if (!StaysInside(name)) {
        line_ = pieceLine;
        Fail("the file name \"" + name + "\" leads outside the project folder");
    }
}

// Gives the program line by line, each with its line end, and false once it is over. The closing
// line of a stepped program is returned as well; the call after it gives false.
bool InstallerReader::ProgramLine(std::string& line) {
    line.clear();
    if (state_ != State::Program)
        return false;
    // A line longer than any of the program's comes back in pieces: it differs either way.
    while (line.size() < kMaxHeaderLine) {
        const int c = Peek();
        if (c == -1)
            break;
        line += Take();
        if (c == '\n')
            break;
    }
    // A program cut short is damage, whatever its entries held: cut inside a line, or where a
    // line of its own ends.
    const bool cutInLine = !line.empty() && line.back() != '\n' && Peek() == -1;
    if (line.empty() || cutInLine) {
        if (stepped_)
            Fail("the script ends inside its program, before \"__halt_compiler();\"");
        // The ordinary program has no count or end mark behind it, so its last whole line must be
        // "?>" with CR LF. That is why the previous line is kept in lastProgramLine_.
        if (cutInLine || lastProgramLine_ != "?>\r\n")
            Fail("the script ends inside its program: its last line is not \"?>\"");
        state_ = State::Finished;
        return false;
    }
    lastProgramLine_ = line;
    // The length is compared too, so a longer line that merely begins with the closing text does
    // not end the program.
    if (stepped_ && line.size() == kHaltLine.size() + kCrLf.size() && line.starts_with(kHaltLine) &&
        line.ends_with(kCrLf)) {
        // Every piece of the data begins with its own line end.
        state_ = State::Data;
        // At the end of the script nothing is demanded here; NextDataEntry() then reports the
        // missing closing line.
        if (Peek() != -1)
            LineEnd("after \"__halt_compiler();\"");
    }
    return true;
}

// Reads one entry line of the stepped data: a quoted name, then FOLDER, or size and checksum with
// optional permission bits, time and deflated mark.
bool InstallerReader::NextDataEntry() {
    const std::uint64_t pieceLine = line_;
    if (Peek() == -1)
        Fail("the script ends before its closing line \"END " + std::to_string(dataEntries_) +
             "\"");
    if (StartsWith("END ")) {
        const std::string count = std::to_string(dataEntries_);
        // Folders count as well as files. After three entries "END 3" passes; with "END 31" the 3
        // matches, and the line end required next fails.
        Expect(count, "in the closing line, the number of files");
        LineEnd("after the closing line");
        if (Peek() != -1)
            Fail("text after the closing line");
        state_ = State::Finished;
        return false;
    }
    Expect("'", "at the start of an entry line");
    std::string name;
    for (;;) {
        if (Peek() == -1)
            Fail("the script ends inside the quoted file name");
        const char c = Take();
        if (c == '\'')
            break;
        // Line ends in a name are escaped in this layout, so an entry line is always a single
        // line; Literal() allows them raw.
        if (c == '\r' || c == '\n')
            Fail("a line end inside the quoted file name, where the packer writes \\r or \\n");
        if (name.size() == kMaxLiteral)
            Fail("a quoted file name of over 1 MiB");
        if (c != '\\') {
            name += c;
            continue;
        }
        // Looked at before it is taken, so that the end of the script can be named in the message.
        const int escaped = Peek();
        if (escaped == '\\' || escaped == '\'') {
            name += Take();
        } else if (escaped == 'n' || escaped == 'r') {
            Take();
            name += escaped == 'n' ? '\n' : '\r';
        } else {
            Fail("a backslash before " +
                 (escaped == -1 ? std::string("the end") : Shown(static_cast<char>(escaped))) +
                 " in the quoted file name, where the packer puts one only before a backslash, a "
                 "single quote, r or n");
        }
    }
    Expect(" ", "after the file name");
    entryIsFolder_ = StartsWith("FOLDER");
    deflated_ = false;
    if (entryIsFolder_) {
        LineEnd("after the folder's entry line");
        CheckName(name, pieceLine);
        entryName_ = std::move(name);
        entryLine_ = pieceLine;
        entrySize_ = 0;
        ++dataEntries_;
        return true;
    }
    const std::uint64_t size = Number("no size in bytes after the file name");
    Expect(" ", "after the size");
    const std::uint32_t crc = Checksum();
    // The permission bits (four octal digits) and the time of change, where the packer knew them;
    // a compressed installer's deflated entry ends with " deflated".
    deflated_ = StartsWith(kDeflatedMark);
    if (!deflated_ && Peek() == ' ') {
        Take();
        // The permission bits and the time are checked for their form and passed over; their
        // values are not kept.
        for (int i = 0; i < 4; ++i) {
            if (Peek() < '0' || Peek() > '7')
                Fail("no permission bits of four octal digits after the checksum");
            Take();
        }
        Expect(" ", "after the permission bits");
        std::size_t digits = 0;
        for (; Peek() >= '0' && Peek() <= '9' && digits < 19; ++digits)
            Take();
        if (digits == 0)
            Fail("no time of change after the permission bits");
        deflated_ = StartsWith(kDeflatedMark);
    }
    LineEnd("after the entry line");
    CheckName(name, pieceLine);
    entryName_ = std::move(name);
    entryLine_ = pieceLine;
    dataSize_ = size;
    dataCrc_ = crc;
    // Comes after the entry's fields are set, as StartEntry() reads them and names the entry line
    // when it refuses an empty deflated entry.
    StartEntry();
    ++dataEntries_;
    // An entry of 0 bytes passes through this state too: one ReadPiece() compares its checksum and
    // gives an empty piece.
    state_ = State::InDataEntry;
    return true;
}

// Whole lines of the stepped layout: 76 characters, the last one only as long as its bytes
// need, pads in its last group alone.
void InstallerReader::DecodeDataLines(std::uint64_t bytes, char* out) {
    // `out` needs room for all the bytes. For 100 bytes the first line has 57 in 76 characters,
    // the second the other 43 in (43 + 2) / 3 * 4 = 60.
    for (std::uint64_t done = 0; done < bytes;) {
        const std::uint64_t left = bytes - done;
        const std::size_t n = left < kLineBytes ? static_cast<std::size_t>(left) : kLineBytes;
        const std::size_t chars = (n + 2) / 3 * 4;
        // The line and its CR LF are made available together, so the pointer taken next stays
        // valid for the whole line.
        if (!Fill(chars + 2))
            Fail("the script ends inside the entry for \"" + entryName_ + "\"");
        const char* p = input_.get() + begin_;
        if (p[chars] != '\r' || p[chars + 1] != '\n') {
            Fail("a Base64 line of other than " + std::to_string(chars) +
                 " characters in the entry for \"" + entryName_ + "\", where the packer writes " +
                 std::to_string(chars));
        }
        if (const std::optional<DataLineFault> fault = DecodeDataLine(p, n, out)) {
            if (fault->kind == DataLineFault::Kind::NotBase64)
                Fail(Shown(p[fault->column]) + " in the Base64 text of \"" + entryName_ + "\"");
            Fail("Base64 that the packer does not write: bits set before the pads");
        }
        out += n;
        done += n;
        begin_ += chars + 2;
        ++line_;
    }
}

// Gives the next bytes of a stepped entry: one inflated piece of a deflated entry, or a run of
// whole Base64 lines of a plain one.
std::string_view InstallerReader::ReadDataPiece() {
    char* const start = output_.get();
    std::size_t bytes = 0;
    if (deflated_) {
        // A piece: its line "STORED ORIGINAL", then the lines of its own DEFLATE stream.
        const std::uint64_t pieceLine = line_;
        std::string text;
        // Two numbers of nineteen digits and a space make 39 characters, so this bound cuts no
        // valid line and keeps a wrong one short.
        while (text.size() < 48 && Peek() != -1 && Peek() != '\r' && Peek() != '\n')
            text += Take();
        const std::optional<PieceLine> piece = ParsePieceLine(text);
        // This check must precede the decoding: it holds STORED to kDeflatePiece + 1024 at most,
        // which is below the size of packed_.
        if (!piece || !PieceLineFits(*piece, dataSize_ - entrySize_)) {
            Fail("not a piece line \"STORED ORIGINAL\" for the " +
                 std::to_string(dataSize_ - entrySize_) + " bytes left of \"" + entryName_ + "\"");
        }
        LineEnd("after the piece line");
        const auto stored = static_cast<std::size_t>(piece->stored);
        DecodeDataLines(stored, packed_.get());
        bytes = static_cast<std::size_t>(piece->original);
        if (const std::optional<std::string> wrong =
                InflatePiece(*inflater_, std::string_view(packed_.get(), stored), bytes, start)) {
            throw InstallerFormatError(pieceLine, "the piece of \"" + entryName_ + "\" " + *wrong);
        }
        storedSize_ += stored;
    } else {
        // kDataChunk is a multiple of a line's bytes, so a short line can occur only at the end of
        // the entry.
        bytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(dataSize_ - entrySize_, kDataChunk));
        DecodeDataLines(bytes, start);
    }
    crcSoFar_ = Crc32(crcSoFar_, start, bytes);
    entrySize_ += bytes;
    // The checksum covers the whole entry and is compared with the last piece. Earlier pieces have
    // been handed out by then, so a caller must not take the entry as good before its end.
    if (entrySize_ == dataSize_) {
        if (crcSoFar_ != dataCrc_) {
            throw InstallerFormatError(
                entryLine_,
                "the bytes of \"" + entryName_ + "\" do not give the checksum of its entry line");
        }
        state_ = State::Data;
    }
    return std::string_view(start, bytes);
}

// Runs with the closing quote still unread and checks how the text ended before taking it.
void InstallerReader::EndOfText() {
    if (groupChars_ != 0)
        Fail("the Base64 text of \"" + entryName_ + "\" ends inside a group of 4 characters");
    // A full block is 48 lines of 57 bytes, 2736 in all, and its last line has a line end. So 2736
    // bytes end with CR LF before the quote, while 57 or 100 bytes have the quote right after the
    // last character.
    const bool fullBlocks = textBytes_ > 0 && textBytes_ % kBlockBytes == 0;
    if (column_ == 0 && anyText_ && !fullBlocks) {
        Fail("a line end after the last Base64 line of \"" + entryName_ +
             "\", which the packer writes only after a full block of 2736 bytes");
    }
    if (column_ != 0 && fullBlocks) {
        Fail("no line end after the last Base64 line of \"" + entryName_ +
             "\", which ends a full block of 2736 bytes");
    }
    // The closing quote.
    ++begin_;
    Expect(deflated_ ? ");" : ";", "after the Base64 text");
    state_ = State::EntryDone;
}

// Gives the next decoded bytes of the current entry, empty when none is open. The view points into
// output_ and is overwritten by the next call, and by NextEntry() where it reads the rest of an
// entry.
std::string_view InstallerReader::ReadPiece() {
    if (state_ == State::InDataEntry)
        return ReadDataPiece();
    // Tested before state_, which may be EntryDone already while the inflater still has bytes to
    // give.
    if (inflating_)
        return ReadDeflated();
    if (state_ != State::InEntry)
        return {};
    char* const start = output_.get();
    // The limit lies one line below the buffer's end, because DecodeText() may write a whole line
    // when it starts just under the limit.
    const char* const end = DecodeText(start, start + kOutputCapacity - kLineBytes);
    // A plain entry of the ordinary layout states no size, so entrySize_ grows with the text and
    // is final only when the entry is done.
    entrySize_ = textBytes_;
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

// The ordinary layout's deflated entry: its text decoded a buffer at a time and inflated into
// the output; the stream must end where the text does, with the entry's size and checksum.
std::string_view InstallerReader::ReadDeflated() {
    char* const start = output_.get();
    char* const packed = packed_.get();
    const auto decodeMore = [&] {
        packedEnd_ = static_cast<std::size_t>(
            DecodeText(packed, packed + kPackedCapacity - kLineBytes) - packed);
        packedAt_ = 0;
    };
    const auto damage = [&](const std::string& what) {
        throw InstallerFormatError(entryLine_,
                                   "the deflated text of \"" + entryName_ + "\" " + what);
    };
    std::size_t made = 0;
    bool ended = false;
    while (made < kOutputCapacity && !ended) {
        // Text is decoded only when the last of it has been used, as decodeMore() overwrites the
        // buffer from its start.
        if (packedAt_ == packedEnd_ && state_ == State::InEntry) {
            decodeMore();
            // Looks again, since the call may have met nothing but the closing quote; state_ has
            // then changed and the inflater runs without new input.
            continue;
        }
        const Inflater::Step step = inflater_->Run(packed + packedAt_, packedEnd_ - packedAt_,
                                                   start + made, kOutputCapacity - made);
        if (step.damage)
            damage("does not inflate (" + *step.damage + ")");
        packedAt_ += step.used;
        made += step.made;
        ended = step.ended;
        // Checked after each step, so a stream that grows past its stated size is refused within
        // one buffer of output.
        if (entrySize_ + made > dataSize_)
            damage("inflates to more than the " + std::to_string(dataSize_) +
                   " bytes of its entry");
        // There is room for output whenever the loop runs, so a step without progress means that
        // the input is used up before the stream's last block.
        if (!ended && step.used == 0 && step.made == 0)
            damage("ends before its DEFLATE stream does");
    }
    crcSoFar_ = Crc32(crcSoFar_, start, made);
    entrySize_ += made;
    if (ended) {
        // Nothing but the closing quote after the stream's end.
        while (packedAt_ == packedEnd_ && state_ == State::InEntry)
            decodeMore();
        if (packedAt_ != packedEnd_)
            damage("goes on after the end of its DEFLATE stream");
        if (entrySize_ != dataSize_)
            damage("inflates to " + std::to_string(entrySize_) + " bytes, where its entry gives " +
                   std::to_string(dataSize_));
        if (crcSoFar_ != dataCrc_)
            damage("does not give the checksum of its entry");
        storedSize_ = textBytes_;
        // From here ReadPiece() gives empty pieces and NextEntry() can go on.
        inflating_ = false;
    }
    return std::string_view(start, made);
}

// Decodes the Base64 text of the current entry into `out` up to `limit`, or to its end.
char* InstallerReader::DecodeText(char* out, char* const limit) {
    // Ends when `out` reaches the limit or when EndOfText() changes state_. Position in line and
    // group is kept in members, so the next call goes on where this one stopped.
    while (state_ == State::InEntry && out < limit) {
        // Whole lines, the bulk of any large entry, are decoded without looking at each
        // character twice; anything unusual goes the careful way below.
        if (column_ == 0 && !padded_) {
            // The result is not needed: near the end fewer bytes may be there, which the next
            // condition tests for itself.
            Fill(kLineOutput);
            const auto* p = reinterpret_cast<const unsigned char*>(input_.get() + begin_);
            if (end_ - begin_ >= kLineOutput && p[kLineChars] == '\r' &&
                p[kLineChars + 1] == '\n') {
                // Collects the bits of all 76 values, so one test after the loop replaces one for
                // each character.
                unsigned char seen = 0;
                for (std::size_t i = 0; i < kLineChars; i += 4, p += 4, out += 3) {
                    const unsigned char a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]],
                                        d = kDecode[p[3]];
                    seen |= a | b | c | d;
                    // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes of
                    // "Man".
                    const std::uint32_t bits = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) |
                                               (unsigned{c} << 6) | d;
                    out[0] = static_cast<char>(bits >> 16);
                    out[1] = static_cast<char>(bits >> 8);
                    out[2] = static_cast<char>(bits);
                }
                if ((seen & kNotBase64) == 0) {
                    begin_ += kLineOutput;
                    ++line_;
                    textBytes_ += kLineBytes;
                    anyText_ = true;
                    continue;
                }
                // Some character was no Base64, perhaps a pad or the quote. The output is taken
                // back and the line read again below; begin_ and the counters have not moved yet.
                out -= kLineBytes;
            }
        }

        if (Peek() == -1)
            Fail("the script ends inside the entry for \"" + entryName_ + "\"");
        const char c = input_[begin_];
        const unsigned char value = kDecode[static_cast<unsigned char>(c)];
        if (value != kNotBase64) {
            if (padded_)
                Fail("the Base64 text of \"" + entryName_ + "\" goes on after its pads");
            // The 77th character of a line, where only CR LF, or the quote that ends the text, may
            // stand.
            if (column_ == kLineChars)
                Fail("a Base64 line longer than 76 characters");
            ++begin_;
            ++column_;
            anyText_ = true;
            groupBits_ = (groupBits_ << 6) | value;
            // Four characters of six bits make three bytes. An unfinished group stays in
            // groupBits_ and groupChars_, and EndOfText() refuses one.
            if (++groupChars_ == 4) {
                *out++ = static_cast<char>(groupBits_ >> 16);
                *out++ = static_cast<char>(groupBits_ >> 8);
                *out++ = static_cast<char>(groupBits_);
                textBytes_ += 3;
                groupChars_ = 0;
                groupBits_ = 0;
            }
        } else if (c == '=') {
            // "xx==" carries one byte and "xxx=" two; the bits behind them are zero.
            if (padded_ || groupChars_ < 2)
                Fail("a pad character \"=\" where the packer writes none");
            // With "TQ==" the group holds 19 * 64 + 16 = 1232: the low four bits are zero, and
            // 1232 >> 4 is 77, the byte "M".
            if (groupChars_ == 2) {
                if (!Fill(2) || input_[begin_ + 1] != '=')
                    Fail("a single \"=\" after two Base64 characters, where two belong");
                if ((groupBits_ & 0xF) != 0)
                    Fail("Base64 that the packer does not write: bits set before the pads");
                *out++ = static_cast<char>(groupBits_ >> 4);
                textBytes_ += 1;
                begin_ += 2;
                column_ += 2;
            } else {
                // With "TWE=" eighteen bits are held: the low two must be zero, and the sixteen
                // above them are the bytes "Ma".
                if ((groupBits_ & 0x3) != 0)
                    Fail("Base64 that the packer does not write: bits set before the pad");
                *out++ = static_cast<char>(groupBits_ >> 10);
                *out++ = static_cast<char>(groupBits_ >> 2);
                textBytes_ += 2;
                begin_ += 1;
                column_ += 1;
            }
            groupChars_ = 0;
            groupBits_ = 0;
            // After a pad only the closing quote is accepted, and the quick path above stays off.
            padded_ = true;
        } else if (c == '\r') {
            if (padded_)
                Fail("the Base64 text of \"" + entryName_ + "\" goes on after its pads");
            // Lines before the last are full, so a line end after fewer than 76 characters is
            // refused, as is an empty line.
            if (column_ != kLineChars) {
                Fail("a Base64 line of " + std::to_string(column_) +
                     " characters, where the packer writes 76");
            }
            LineEnd("in the Base64 text");
            column_ = 0;
        } else if (c == '\'') {
            // Takes the quote and what follows it and sets EntryDone, which ends this loop.
            EndOfText();
        } else if (c == '\n') {
            Fail("a line end of LF alone in the Base64 text, where the packer writes CR LF");
        } else {
            Fail(Shown(c) + " in the Base64 text of \"" + entryName_ + "\"");
        }
    }
    return out;
}

}  // namespace quillpack::packaging
