/*
 * Reads a project back out of a stepped installer: the script names its data files after the halt
 * line, and those volumes hold the entries as Base64 lines, some of them deflated in pieces. The
 * constructor reads the script, checks each named file's size and opens the first volume; after
 * that NextEntry moves to an entry and ReadPiece is called until it returns nothing. Both draw
 * their lines through NextLine, which goes on into the next volume, so an entry may begin in one
 * file and end in another. Each volume's CRC-32 is checked at its end and each file's after its
 * last piece; faults are thrown as SteppedFormatError with file and line.
 */
#include "packaging/stepped_reader.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "packaging/base64_lines.h"
#include "packaging/crc32.h"
#include "packaging/deflate_text.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"

namespace quillpack::packaging {

namespace {

constexpr std::size_t kBufferSize = 64 << 10;
// Longer lines than this are not what the packer writes; the bound keeps memory fixed on a
// file that is not ours.
constexpr std::size_t kMaxLine = 1 << 20;
// The program of the stepped layout is a few hundred lines; its end is looked for that far.
constexpr std::uint64_t kMaxProgramLines = 100000;
// Bounds what ReadPiece holds of an entry that is not deflated. It counts whole lines, so a piece
// ends where a line ends and only the entry's last line can be shorter.
constexpr std::size_t kLinesPerPiece = 256;

// Guards the std::stoull calls below: the largest number of 19 digits, 9999999999999999999, still
// fits 64 bits, so a text that passes cannot make them throw. Signs, spaces and the empty text are
// refused.
bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 19)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The value of a line "PREFIX'quoted';" (the prefix ends in the opening quote), or nullopt.
std::optional<std::string> Literal(std::string_view line, std::string_view prefix) {
    // The size check leaves room for the closing "';" after the prefix, so the prefix's own
    // opening quote is not taken for the closing one.
    if (line.substr(0, prefix.size()) != prefix || line.size() < prefix.size() + 2 ||
        line.substr(line.size() - 2) != "';")
        return std::nullopt;
    std::string value;
    const std::string_view body = line.substr(prefix.size(), line.size() - prefix.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size() && (body[i + 1] == '\\' || body[i + 1] == '\''))
            ++i;
        else if (body[i] == '\'')
            return std::nullopt;
        value += body[i];
    }
    return value;
}

// The name of an entry line "'name' SIZE CRC32", and where its fields begin.
std::optional<std::string> EntryLineName(std::string_view line, std::size_t& rest) {
    if (line.empty() || line[0] != '\'')
        return std::nullopt;
    std::string name;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            // A line break in a name stands as \r or \n.
            const char c = line[++i];
            // Stricter than Literal: an escape other than these four makes the line no entry line,
            // since a name has its line breaks escaped to stay on one line.
            if (c != '\\' && c != '\'' && c != 'r' && c != 'n')
                return std::nullopt;
            name += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else if (line[i] == '\'') {
            // The position just past the closing quote, so the rest begins with the space before
            // SIZE and Fields gives an empty first field; NextEntry checks for that one.
            rest = i + 1;
            return name;
        } else {
            name += line[i];
        }
    }
    return std::nullopt;
}

// Splits at each single space, so two spaces in a row give an empty field and an empty text gives
// one empty field: " 5 0123abcd" becomes "", "5" and "0123abcd". The views point into `text` and
// last no longer than its characters do.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(' ', begin)) != std::string_view::npos; begin = end + 1)
        fields.push_back(text.substr(begin, end - begin));
    fields.push_back(text.substr(begin));
    return fields;
}

// Lower case only, which lets sums and build marks be compared as text.
bool IsHex(std::string_view text, std::size_t digits) {
    return text.size() == digits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Keeps the separator at the end, so a file name can be appended directly; a path without one
// gives "", which leaves the names relative to the current folder.
std::string Folder(const std::string& path, char separator) {
    const std::size_t cut = path.rfind(separator);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// The lines of one file, without their line ends (CR LF or LF).
class SteppedReader::Lines {
  public:
    explicit Lines(std::unique_ptr<ByteSource> source)
        : source_(std::move(source)), buffer_(new char[kBufferSize]) {}

    // False at the end of the file.
    bool Next(std::string& line, const SteppedReader& owner) {
        line.clear();
        while (true) {
            if (begin_ == end_) {
                // Once the source has ended it is not read again, and further calls return false
                // too. Text left over without a line end is an error rather than a last line,
                // because a file cut short would look like that.
                if (ended_ || (end_ = source_->Read(buffer_.get(), kBufferSize)) == 0) {
                    ended_ = true;
                    begin_ = end_ = 0;
                    if (line.empty())
                        return false;
                    ++number_;
                    owner.Fail("the last line has no line end");
                }
                begin_ = 0;
            }
            const char* start = buffer_.get() + begin_;
            const void* found = std::memchr(start, '\n', end_ - begin_);
            const std::size_t length =
                found ? static_cast<const char*>(found) - start : end_ - begin_;
            // Checked before the append, so `line` never grows past the bound, even when it is
            // gathered from several buffers.
            if (line.size() + length > kMaxLine) {
                ++number_;
                owner.Fail("a line of more than " + std::to_string(kMaxLine) + " characters");
            }
            line.append(start, length);
            begin_ += length;
            if (found) {
                ++begin_;
                ++number_;
                // Looked for in the gathered line, not in the buffer, so a CR LF split between two
                // reads is still recognised.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // The sum leaves out each CR, so a volume whose CR LF line ends were turned into
                // LF on the way still gives the sum that was written.
                crc_ = Crc32(Crc32WithoutCr(crc_, line), "\n", 1);
                return true;
            }
        }
    }
    std::uint64_t Number() const { return number_; }
    // The CRC-32 of the lines since StartSum(), each with an LF for its line end and every CR
    // left out, as the data file's line VOLUME gives it.
    void StartSum() { crc_ = 0; }
    std::uint32_t Sum() const { return crc_; }

  private:
    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<char[]> buffer_;
    // The bytes of the buffer not yet handed out are those from begin_ up to end_; when the two
    // are equal, Next reads again.
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::uint64_t number_ = 0;
    std::uint32_t crc_ = 0;
};

bool SteppedReader::HasDataFiles(FileSystem& fs, const std::string& installer) {
    // The program is a few dozen KiB: the line that ends it comes before any ordinary entry,
    // and what follows it tells.
    std::unique_ptr<ByteSource> source = fs.OpenRead(installer);
    std::string text;
    std::string buffer(kBufferSize, '\0');
    const std::string halt = "\n" + std::string(kHaltLine);
    // The text is kept from the start of the file, so a mark that lies across two reads is found.
    // The search gives up after about 8 MiB.
    while (text.size() < (8u << 20)) {
        const std::size_t got = source->Read(buffer.data(), buffer.size());
        text.append(buffer, 0, got);
        const std::size_t at = text.find(halt);
        const std::size_t entry = text.find("\n$files['");
        if (entry != std::string::npos && (at == std::string::npos || entry < at))
            return false;
        if (at != std::string::npos) {
            const std::size_t after = text.find_first_not_of("\r\n", at + halt.size());
            // With fewer than five characters after the halt line the answer is still open, so
            // another read follows; at the end of the file it is false.
            if (after != std::string::npos && text.size() >= after + 5)
                return text.compare(after, 5, "DATA ") == 0;
        }
        if (got == 0)
            return false;
    }
    return false;
}

SteppedReader::SteppedReader(FileSystem& fs, const std::string& installer)
    : fs_(fs), folder_(Folder(installer, fs.Separator())) {
    lines_ = std::make_unique<Lines>(fs.OpenRead(installer));
    std::string line;
    bool halted = false;
    while (!halted && lines_->Next(line, *this)) {
        // Leaves the loop with `halted` still false, so a long file of another kind ends in the
        // error below instead of being read through.
        if (lines_->Number() > kMaxProgramLines)
            break;
        if (auto name = Literal(line, kProjectNameStart))
            projectName_ = *name;
        else if (auto first = Literal(line, kFirstFileStart))
            firstFile_ = *first;
        halted = line == kHaltLine;
    }
    if (!halted)
        Fail("no line __halt_compiler(); where the stepped layout has its data");
    // The names of the data files, to the end of the program's file.
    while (lines_->Next(line, *this)) {
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = Fields(line);
        // Finds where the sixth field begins, so that a file name with spaces stays whole: for
        // "DATA 900 12 " with a build of 16 digits and a sum of 8, the name starts at 5 + 4 + 3 +
        // 17 + 9 = 38.
        std::size_t nameAt = 0;
        for (std::size_t k = 0; k < 5 && k < fields.size(); ++k)
            nameAt += fields[k].size() + 1;
        const std::string name = fields.size() >= 6 ? line.substr(nameAt) : std::string();
        if (fields.size() < 6 || fields[0] != "DATA" || !AllDigits(fields[1]) ||
            !AllDigits(fields[2]) || !IsHex(fields[3], 16) || !IsHex(fields[4], 8) ||
            name.empty() || name.find_first_of("/\\") != std::string::npos)
            Fail("not a line DATA SIZE LINES BUILD CRC32 NAME");
        const std::uint64_t size = std::stoull(std::string(fields[1]));
        const std::uint64_t count = std::stoull(std::string(fields[2]));
        const std::string path = folder_ + name;
        if (!fs.IsFile(path))
            Fail("the data file " + name + " is missing beside the installer");
        const std::optional<FileStamp> stamp = fs.StampOf(path);
        // The size may also be short by one byte for each line, which is what a transfer that
        // turns CR LF into LF leaves: of 1000 bytes in 20 lines, 1000 and 980 are both accepted.
        if (!stamp || (stamp->size != size && stamp->size + count != size)) {
            Fail("the data file " + name + " is " +
                 (stamp ? std::to_string(stamp->size) : std::string("of unknown size")) +
                 " bytes long, where " + std::to_string(size) + " were written");
        }
        dataNames_.push_back(name);
        // Called after the name is added, so volumes count from 1. The line is rebuilt here in the
        // form the volume itself must carry, at the same index as its name.
        volumeLines_.push_back(VolumeLine(
            dataNames_.size(), std::stoull(std::string(fields[3]), nullptr, 16),
            static_cast<std::uint32_t>(std::stoul(std::string(fields[4]), nullptr, 16))));
    }
    if (dataNames_.empty())
        Fail("no data files named after __halt_compiler();");
    OpenData(0);
}

// Defined here, where Lines is a complete type, as the unique_ptr that holds it needs for deleting
// it.
SteppedReader::~SteppedReader() = default;

// Opens a volume and checks its two head lines. current_ changes first, so that a failure from
// here on names this file and not the one before.
void SteppedReader::OpenData(std::size_t index) {
    dataIndex_ = index;
    current_ = folder_ + dataNames_[index];
    lines_ = std::make_unique<Lines>(fs_.OpenRead(current_));
    std::string first;
    if (!lines_->Next(first, *this) || first != kDataFileFirstLine)
        Fail("the first line is not " + std::string(kDataFileFirstLine));
    // The volume of this build that the installer names here, before a line of it is used.
    const std::string& want = volumeLines_[index];
    std::string line;
    if (!lines_->Next(line, *this))
        Fail("no line VOLUME NUMBER BUILD CRC32: not a data file of this installer");
    const std::vector<std::string_view> have = Fields(line);
    const std::vector<std::string_view> named = Fields(want);
    if (have.size() != 4 || have[0] != "VOLUME" || !AllDigits(have[1]) || !IsHex(have[2], 16) ||
        !IsHex(have[3], 8))
        Fail("not a line VOLUME NUMBER BUILD CRC32: not a data file of this installer");
    // Compared from the general to the particular, so the message tells the likeliest mix-up
    // first: another build, then the wrong volume of this build. What can still differ after both
    // is the CRC-32.
    if (have[2] != named[2])
        Fail("a volume of another build (" + std::string(have[2]) + ") than the installer's (" +
             std::string(named[2]) + "): put the data files packed with this installer beside it");
    if (have[1] != named[1])
        Fail("volume " + std::string(have[1]) + " of the build, where volume " +
             std::string(named[1]) + " belongs");
    if (line != want)
        Fail("the line VOLUME gives the CRC-32 " + std::string(have[3]) + ", the installer " +
             std::string(named[3]));
    // The sum starts after the line VOLUME, which holds the sum itself and so cannot be part of
    // it.
    lines_->StartSum();
}

void SteppedReader::CheckVolumeSum() const {
    const std::string want(Fields(volumeLines_[dataIndex_])[3]);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(lines_->Sum()));
    if (want != hex)
        throw SteppedFormatError(current_, 2,
                                 "the data file is damaged: its lines give the CRC-32 " +
                                     std::string(hex) + ", not the " + want + " written");
}

bool SteppedReader::NextLine(std::string& line) {
    // A loop, because a volume may have no line after its head. The finished volume's sum is
    // checked before the next one is opened, and the last one's before false is returned.
    while (!lines_->Next(line, *this)) {
        CheckVolumeSum();
        if (dataIndex_ + 1 >= dataNames_.size())
            return false;
        OpenData(dataIndex_ + 1);
    }
    return true;
}

void SteppedReader::Fail(const std::string& problem) const {
    throw SteppedFormatError(current_, lines_ ? lines_->Number() : 0, problem);
}

bool SteppedReader::NextEntry() {
    if (finished_)
        return false;
    // An entry the caller left early is read to its end, both to reach the next entry line and to
    // have its CRC-32 checked.
    if (inEntry_) {
        while (!ReadPiece().empty()) {
        }
    }
    if (!NextLine(line_))
        Fail("the data ends before its line END");
    if (line_.rfind("END ", 0) == 0) {
        if (!AllDigits(line_.substr(4)) || std::stoull(line_.substr(4)) != entries_)
            Fail("the line END does not give the " + std::to_string(entries_) +
                 " file(s) before it");
        std::string after;
        // Asking for one more line also runs the last volume's sum check, which happens only when
        // its end is reached. Even an empty line here is an error.
        if (NextLine(after))
            Fail("a line after END");
        finished_ = true;
        return false;
    }
    std::size_t rest = 0;
    const std::optional<std::string> name = EntryLineName(line_, rest);
    std::vector<std::string_view> fields =
        name ? Fields(std::string_view(line_).substr(rest)) : std::vector<std::string_view>{};
    // "'name' FOLDER": an empty folder.
    if (name && fields.size() == 2 && fields[0].empty() && fields[1] == "FOLDER") {
        // inEntry_ stays false for a folder, so ReadPiece gives nothing and the next call goes
        // straight on to the following line.
        entryName_ = *name;
        entryIsFolder_ = true;
        deflated_ = false;
        entryLine_ = lines_->Number();
        size_ = 0;
        done_ = 0;
        ++entries_;
        return true;
    }
    entryIsFolder_ = false;
    // A compressed installer's deflated entry: the line ends with " deflated".
    deflated_ = fields.size() > 3 && fields.back() == kDeflatedMark.substr(1);
    if (deflated_)
        fields.pop_back();
    // With the empty first field, an entry line has three fields, or five with mode and time: " 5
    // 0123abcd 0644 1700000000". The last two are checked for their form only.
    const bool meta = fields.size() == 5 && fields[3].size() == 4 &&
                      fields[3].find_first_not_of("01234567") == std::string_view::npos &&
                      AllDigits(fields[4]);
    if (!name || (fields.size() != 3 && !meta) || !fields[0].empty() || !AllDigits(fields[1]) ||
        fields[2].size() != 8 ||
        fields[2].find_first_not_of("0123456789abcdef") != std::string_view::npos)
        Fail("not an entry line 'NAME' SIZE CRC32 MODE MTIME");
    entryName_ = *name;
    // Kept apart from current_, which moves on when the entry runs into another volume; a wrong
    // CRC-32 is reported where the entry line stands.
    entryFile_ = current_;
    entryLine_ = lines_->Number();
    size_ = std::stoull(std::string(fields[1]));
    want_ = static_cast<std::uint32_t>(std::stoul(std::string(fields[2]), nullptr, 16));
    done_ = 0;
    crc_ = 0;
    stored_ = 0;
    if (deflated_ && size_ == 0)
        Fail("a deflated entry of no bytes, which the packer stores as it is");
    inEntry_ = true;
    ++entries_;
    return true;
}

// The Base64 lines of `bytes` bytes, decoded onto the end of `into`.
void SteppedReader::DecodeLines(std::uint64_t bytes, std::string& into) {
    for (std::uint64_t done = 0; done < bytes;) {
        const std::uint64_t left = bytes - done;
        const std::size_t n = left < kLineBytes ? static_cast<std::size_t>(left) : kLineBytes;
        // Base64 turns each three bytes, or a last group of one or two, into four characters: 3
        // bytes take 4 and 4 bytes take 8. The length must match exactly, so a missing or joined
        // line is noticed at once.
        const std::size_t chars = (n + 2) / 3 * 4;
        if (!NextLine(line_))
            Fail("the data ends inside " + entryName_);
        if (line_.size() != chars) {
            Fail("a Base64 line of " + std::to_string(line_.size()) + " characters, where " +
                 std::to_string(chars) + " belong");
        }
        const std::size_t at = into.size();
        into.resize(at + n);
        if (const std::optional<DataLineFault> fault =
                DecodeDataLine(line_.data(), n, into.data() + at)) {
            if (fault->kind == DataLineFault::Kind::NotBase64)
                Fail("not Base64 as the packer writes it, at column " +
                     std::to_string(fault->column + 1));
            Fail("Base64 with bits set in its last character beyond the data");
        }
        done += n;
    }
}

// The view points into piece_ and holds until the next call of ReadPiece or NextEntry. An empty
// one means that the entry is complete and its CRC-32 was right; a wrong sum throws instead.
std::string_view SteppedReader::ReadPiece() {
    if (!inEntry_)
        return {};
    piece_.clear();
    if (deflated_ && done_ < size_) {
        // A piece: its line "STORED ORIGINAL", then the lines of its own DEFLATE stream.
        if (!NextLine(line_))
            Fail("the data ends inside " + entryName_);
        // Noted before DecodeLines reads on, so an error in inflating can point at the piece's own
        // line rather than at its last one.
        const std::uint64_t pieceLine = lines_->Number();
        const std::optional<PieceLine> piece = ParsePieceLine(line_);
        if (!piece || !PieceLineFits(*piece, size_ - done_)) {
            Fail("not a piece line STORED ORIGINAL for the " + std::to_string(size_ - done_) +
                 " bytes left of " + entryName_);
        }
        packed_.clear();
        DecodeLines(piece->stored, packed_);
        // Made at the first deflated piece and used again for the later ones; an installer without
        // such entries never makes one.
        if (!inflater_)
            inflater_ = std::make_unique<Inflater>();
        piece_.resize(static_cast<std::size_t>(piece->original));
        if (const std::optional<std::string> wrong =
                InflatePiece(*inflater_, packed_, piece_.size(), piece_.data()))
            throw SteppedFormatError(current_, pieceLine,
                                     "the piece of " + entryName_ + " " + *wrong);
        stored_ += piece->stored;
    } else if (!deflated_) {
        const std::uint64_t left = size_ - done_;
        DecodeLines(left < kLinesPerPiece * kLineBytes ? left : kLinesPerPiece * kLineBytes,
                    piece_);
    }
    // Reached with nothing read once done_ equals size_, so the check comes on the call after the
    // last piece; for an empty file that is the first call.
    if (piece_.empty()) {
        inEntry_ = false;
        if (crc_ != want_) {
            // The volumes before this one held what was written: the rest of this one tells
            // whether the damage lies here.
            std::string rest;
            while (lines_->Next(rest, *this)) {
            }
            CheckVolumeSum();
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc_));
            throw SteppedFormatError(
                entryFile_, entryLine_,
                "the CRC-32 of " + entryName_ + " is " + hex + ", not the entry line's");
        }
        return {};
    }
    // Taken over the file's own bytes, after decoding and inflating, so the entry line's sum
    // covers both steps.
    crc_ = Crc32(crc_, piece_.data(), piece_.size());
    done_ += piece_.size();
    return piece_;
}

}  // namespace quillpack::packaging
