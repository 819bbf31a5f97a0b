// The settings key as a small INI file under the user's configuration folder.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/c_quoted.h"
#include "platform/settings_store.h"

namespace quillpack::platform {

namespace {

constexpr char kSection[] = "General";

std::string ConfigFolder() {
    // Relative values of XDG_CONFIG_HOME are to be ignored, as the base directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    // An unset or empty HOME falls back to the user database. If that has no folder either, the
    // empty result makes the constructor leave the path empty, and Open then fails.
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::string(home) + "/.config";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded ('G' is 71, plus 32 gives 103, 'g'). Other bytes must match
        // exactly, whatever the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value as it stands after "name=": plain when reading it back gives the same bytes.
std::string EncodeValue(const std::string& value) {
    // SplitLines trims blanks around a value and DecodeValue takes a leading quote as the start of
    // a quoted value, so both force quoting. A quote further in, as in a"b, is harmless and stays
    // plain. The empty test comes first because front() and back() need a character.
    bool plain = value.empty() ||
                 (!IsBlank(value.front()) && !IsBlank(value.back()) && value.front() != '"');
    for (unsigned char c : value)
        plain = plain && !IsControlByte(c);
    if (plain)
        return value;
    return CQuoted(value, ControlEscape::Hex);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads back what EncodeValue wrote; nullopt for a quoted value that does not decode.
std::optional<std::string> DecodeValue(std::string_view raw) {
    if (raw.empty() || raw.front() != '"')
        return std::string(raw);
    // A lone quote is both first and last character, so the length test is needed before the pair
    // is stripped.
    if (raw.size() < 2 || raw.back() != '"')
        return std::nullopt;
    raw = raw.substr(1, raw.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // A bare quote inside the pair means the value closed too early, as in "a"b".
        if (c == '"')
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the escaped character. Running out here means the final quote was itself
        // escaped, as in "abc\", so the value was never closed.
        if (++i == raw.size())
            return std::nullopt;
        switch (raw[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            // Takes exactly two hex digits: \x41 gives 4 * 16 + 1 = 65, 'A'. A missing digit
            // counts as -1, like a bad one. Adding 2 leaves i on the last digit, and the loop's
            // own step moves past it.
            case 'x': {
                const int high = i + 1 < raw.size() ? HexDigit(raw[i + 1]) : -1;
                const int low = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
                if (high < 0 || low < 0)
                    return std::nullopt;
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// One line of the file, split as the reader sees it.
struct Line {
    // WriteText copies this back for every line it does not replace, which is how comments and
    // unrecognised lines survive a write.
    std::string text;  // as in the file, without its line end
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string name;  // section or entry name
    std::string raw;   // an entry's value as written
};

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // A final line end adds no empty line: "a\nb\n" gives two lines. Without one, end is the
    // content's size and start goes one past it, which also ends the loop.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        Line line;
        line.text = content.substr(start, end - start);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    for (Line& line : lines) {
        std::string_view text = line.text;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        text = Trim(text);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            continue;
        // The two brackets differ, so a match has at least two characters and size() - 2 cannot
        // wrap; "[]" gives an empty name.
        if (text.front() == '[' && text.back() == ']') {
            line.kind = Line::Kind::Section;
            line.name = Trim(text.substr(1, text.size() - 2));
        } else if (auto equals = text.find('='); equals != std::string_view::npos) {
            line.kind = Line::Kind::Entry;
            // The first equals sign splits the line, so "a = b=c" has the name "a" and the value
            // "b=c".
            line.name = Trim(text.substr(0, equals));
            line.raw = Trim(text.substr(equals + 1));
        }
    }
    return lines;
}

// Index of the first entry `name` of the [General] section, or -1.
long FindEntry(const std::vector<Line>& lines, const std::string& name) {
    // Entries above the first header belong to no section and are not found. A repeated [General]
    // header turns matching on again, and the earliest match wins when a name occurs twice.
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::Section)
            inSection = EqualIgnoringCase(lines[i].name, kSection);
        else if (inSection && lines[i].kind == Line::Kind::Entry &&
                 EqualIgnoringCase(lines[i].name, name))
            return static_cast<long>(i);
    }
    return -1;
}

// The whole file; nullopt when it is not a regular file that can be read. A FIFO standing at
// the place never blocks the open.
std::optional<std::string> ReadFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // The check is made on the open descriptor, so it describes the very file that is read next,
    // even if the path changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than asked. If 4096 of 10000 go out, the next call starts
        // at offset 4096 with 5904 left.
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Replaces the file as a whole, so a crash leaves the old or the new text and never half of
// one. A symbolic link at the place keeps pointing at the file it named.
bool ReplaceFile(const std::string& path, const std::string& text) {
    std::error_code error;
    std::string target = path;
    // A rename onto the link would replace the link itself, so the work is done on the file it
    // resolves to. A link whose target is missing makes this fail.
    if (std::filesystem::is_symlink(path, error)) {
        auto resolved = std::filesystem::canonical(path, error);
        if (error)
            return false;
        target = resolved.string();
    }
    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0;
    static unsigned counter = 0;
    // The temporary file stands beside the target because rename cannot cross file systems. The
    // process id and counter keep names apart, and O_EXCL refuses a name that is already taken.
    const std::string temporary =
        target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text);
    // The mode given to open is reduced by the umask, so an existing file's permission bits are
    // copied over explicitly before the new file takes its place.
    if (ok && existed)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    // The calls stand before "&& ok" so that both run even after an earlier failure, and the
    // descriptor is closed in every case. Syncing before the rename puts the new text on disk
    // before the name points to it.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

struct SettingsStore::Impl {
    std::string path;  // empty when the user has no home folder
    // Only a flag: no descriptor is held between calls. ReadText and WriteText read the file
    // afresh, so they see changes made by other programs since Open.
    bool open = false;
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {
    // Only works out the path; no file or folder is touched until a method needs it.
    if (std::string folder = ConfigFolder(); !folder.empty())
        impl_->path = folder + "/Tallowmere/Quillpack.conf";
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::KeyExists() {
    std::error_code error;
    return !impl_->path.empty() && std::filesystem::exists(impl_->path, error);
}

bool SettingsStore::Open(bool create) {
    // Cleared first, so a failed Open leaves the store closed even if it was open before.
    impl_->open = false;
    if (impl_->path.empty())
        return false;
    if (!KeyExists()) {
        if (!create)
            return false;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(impl_->path).parent_path(),
                                            error);
        // The error code is tested because create_directories also returns false when the folder
        // is already there. The new file holds just the section header.
        if (error || !ReplaceFile(impl_->path, std::string("[") + kSection + "]\n"))
            return false;
    }
    // A trial read decides whether the store counts as open. Writing is not tried here, so a
    // refusal to write first shows in WriteText.
    impl_->open = ReadFile(impl_->path).has_value();
    return impl_->open;
}

void SettingsStore::Close() {
    impl_->open = false;
}

bool SettingsStore::IsOpen() const {
    return impl_->open;
}

std::optional<std::string> SettingsStore::ReadText(const std::string& name) {
    if (!impl_->open)
        return std::nullopt;
    // A file that can no longer be read gives no value, just like a missing entry; InvalidType is
    // kept for an entry that was found but does not decode.
    std::optional<std::string> content = ReadFile(impl_->path);
    if (!content)
        return std::nullopt;
    const std::vector<Line> lines = SplitLines(*content);
    const long at = FindEntry(lines, name);
    if (at < 0)
        return std::nullopt;
    std::optional<std::string> value = DecodeValue(lines[static_cast<std::size_t>(at)].raw);
    if (!value)
        throw SettingsError(SettingsError::Kind::InvalidType, name);
    return value;
}

void SettingsStore::WriteText(const std::string& name, const std::string& value) {
    if (!impl_->open)
        throw SettingsError(SettingsError::Kind::CannotSet, name);
    // An unreadable file must stop the write: treating it as empty would replace every other entry
    // with this one.
    std::optional<std::string> content = ReadFile(impl_->path);
    if (!content)
        throw SettingsError(SettingsError::Kind::CannotSet, name);
    std::vector<Line> lines = SplitLines(*content);
    const std::string entry = name + "=" + EncodeValue(value);

    // Until a line is added, out has the same indices as lines, so positions found in one hold for
    // the other.
    std::vector<std::string> out;
    for (const Line& line : lines)
        out.push_back(line.text);
    if (long at = FindEntry(lines, name); at >= 0) {
        out[static_cast<std::size_t>(at)] = entry;
    } else {
        // At the end of the first [General] section, before any blank lines that close it.
        long section = -1;
        // Becomes the index of the header after [General], or stays at the line count when that
        // section is the last.
        std::size_t end = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Kind::Section)
                continue;
            if (section >= 0) {
                end = i;
                break;
            }
            if (EqualIgnoringCase(lines[i].name, kSection))
                section = static_cast<long>(i);
        }
        if (section < 0) {
            // The new section is set off by a blank line, unless the file is empty or already ends
            // with one.
            if (!out.empty() && !Trim(out.back()).empty())
                out.emplace_back();
            out.push_back(std::string("[") + kSection + "]");
            out.push_back(entry);
        } else {
            // With "[General]", "A=1", "" and "[Other]", section is 0 and end is 3. The blank line
            // moves end back to 2, so the entry lands right after "A=1". The lower bound keeps it
            // below the header when the section is empty.
            while (end > static_cast<std::size_t>(section) + 1 && Trim(out[end - 1]).empty())
                --end;
            out.insert(out.begin() + static_cast<long>(end), entry);
        }
    }
    // Every line gets a line end, including a last line that had none.
    std::string text;
    for (const std::string& line : out)
        text += line + "\n";
    if (!ReplaceFile(impl_->path, text))
        throw SettingsError(SettingsError::Kind::CannotSet, name);
}

std::string SettingsStore::Location() const {
    return impl_->path;
}

}  // namespace quillpack::platform
