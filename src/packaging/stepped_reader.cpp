#include "packaging/stepped_reader.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "packaging/base64_lines.h"
#include "packaging/crc32.h"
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
constexpr std::size_t kLinesPerPiece = 256;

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
            if (c != '\\' && c != '\'' && c != 'r' && c != 'n')
                return std::nullopt;
            name += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else if (line[i] == '\'') {
            rest = i + 1;
            return name;
        } else {
            name += line[i];
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(' ', begin)) != std::string_view::npos; begin = end + 1)
        fields.push_back(text.substr(begin, end - begin));
    fields.push_back(text.substr(begin));
    return fields;
}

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
            if (line.size() + length > kMaxLine) {
                ++number_;
                owner.Fail("a line of more than " + std::to_string(kMaxLine) + " characters");
            }
            line.append(start, length);
            begin_ += length;
            if (found) {
                ++begin_;
                ++number_;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
        }
    }
    std::uint64_t Number() const { return number_; }

  private:
    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::uint64_t number_ = 0;
};

bool SteppedReader::HasDataFiles(FileSystem& fs, const std::string& installer) {
    // The program is a few dozen KiB: the line that ends it comes before any ordinary entry,
    // and what follows it tells.
    std::unique_ptr<ByteSource> source = fs.OpenRead(installer);
    std::string text;
    std::string buffer(kBufferSize, '\0');
    const std::string halt = "\n" + std::string(kHaltLine);
    while (text.size() < (8u << 20)) {
        const std::size_t got = source->Read(buffer.data(), buffer.size());
        text.append(buffer, 0, got);
        const std::size_t at = text.find(halt);
        const std::size_t entry = text.find("\n$files['");
        if (entry != std::string::npos && (at == std::string::npos || entry < at))
            return false;
        if (at != std::string::npos) {
            const std::size_t after = text.find_first_not_of("\r\n", at + halt.size());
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
        if (fields.size() != 4 || fields[0] != "DATA" || !AllDigits(fields[1]) ||
            !AllDigits(fields[2]) || fields[3].empty() ||
            fields[3].find_first_of("/\\") != std::string_view::npos)
            Fail("not a line DATA SIZE LINES NAME");
        const std::string name(
            line.substr(fields[0].size() + fields[1].size() + fields[2].size() + 3));
        const std::uint64_t size = std::stoull(std::string(fields[1]));
        const std::uint64_t count = std::stoull(std::string(fields[2]));
        const std::string path = folder_ + name;
        if (!fs.IsFile(path))
            Fail("the data file " + name + " is missing beside the installer");
        const std::optional<FileStamp> stamp = fs.StampOf(path);
        if (!stamp || (stamp->size != size && stamp->size + count != size)) {
            Fail("the data file " + name + " is " +
                 (stamp ? std::to_string(stamp->size) : std::string("of unknown size")) +
                 " bytes long, where " + std::to_string(size) + " were written");
        }
        dataNames_.push_back(name);
    }
    if (dataNames_.empty())
        Fail("no data files named after __halt_compiler();");
    OpenData(0);
}

SteppedReader::~SteppedReader() = default;

void SteppedReader::OpenData(std::size_t index) {
    dataIndex_ = index;
    current_ = folder_ + dataNames_[index];
    lines_ = std::make_unique<Lines>(fs_.OpenRead(current_));
    std::string first;
    if (!lines_->Next(first, *this) || first != kDataFileFirstLine)
        Fail("the first line is not " + std::string(kDataFileFirstLine));
}

bool SteppedReader::NextLine(std::string& line) {
    while (!lines_->Next(line, *this)) {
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
        if (NextLine(after))
            Fail("a line after END");
        finished_ = true;
        return false;
    }
    std::size_t rest = 0;
    const std::optional<std::string> name = EntryLineName(line_, rest);
    const std::vector<std::string_view> fields =
        name ? Fields(std::string_view(line_).substr(rest)) : std::vector<std::string_view>{};
    // "'name' FOLDER": an empty folder.
    if (name && fields.size() == 2 && fields[0].empty() && fields[1] == "FOLDER") {
        entryName_ = *name;
        entryIsFolder_ = true;
        entryLine_ = lines_->Number();
        size_ = 0;
        done_ = 0;
        ++entries_;
        return true;
    }
    entryIsFolder_ = false;
    const bool meta = fields.size() == 5 && fields[3].size() == 4 &&
                      fields[3].find_first_not_of("01234567") == std::string_view::npos &&
                      AllDigits(fields[4]);
    if (!name || (fields.size() != 3 && !meta) || !fields[0].empty() || !AllDigits(fields[1]) ||
        fields[2].size() != 8 ||
        fields[2].find_first_not_of("0123456789abcdef") != std::string_view::npos)
        Fail("not an entry line 'NAME' SIZE CRC32 MODE MTIME");
    entryName_ = *name;
    entryFile_ = current_;
    entryLine_ = lines_->Number();
    size_ = std::stoull(std::string(fields[1]));
    want_ = static_cast<std::uint32_t>(std::stoul(std::string(fields[2]), nullptr, 16));
    done_ = 0;
    crc_ = 0;
    inEntry_ = true;
    ++entries_;
    return true;
}

std::string_view SteppedReader::ReadPiece() {
    if (!inEntry_)
        return {};
    piece_.clear();
    for (std::size_t k = 0; k < kLinesPerPiece && done_ + piece_.size() < size_; ++k) {
        const std::uint64_t left = size_ - done_ - piece_.size();
        const std::size_t bytes = left < kLineBytes ? static_cast<std::size_t>(left) : kLineBytes;
        const std::size_t chars = (bytes + 2) / 3 * 4;
        if (!NextLine(line_))
            Fail("the data ends inside " + entryName_);
        if (line_.size() != chars) {
            Fail("a Base64 line of " + std::to_string(line_.size()) + " characters, where " +
                 std::to_string(chars) + " belong");
        }
        const std::size_t at = piece_.size();
        piece_.resize(at + bytes);
        if (const std::optional<DataLineFault> fault =
                DecodeDataLine(line_.data(), bytes, piece_.data() + at)) {
            if (fault->kind == DataLineFault::Kind::NotBase64)
                Fail("not Base64 as the packer writes it, at column " +
                     std::to_string(fault->column + 1));
            Fail("Base64 with bits set in its last character beyond the data");
        }
    }
    if (piece_.empty()) {
        inEntry_ = false;
        if (crc_ != want_) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc_));
            throw SteppedFormatError(
                entryFile_, entryLine_,
                "the CRC-32 of " + entryName_ + " is " + hex + ", not the entry line's");
        }
        return {};
    }
    crc_ = Crc32(crc_, piece_.data(), piece_.size());
    done_ += piece_.size();
    return piece_;
}

}  // namespace quillpack::packaging
