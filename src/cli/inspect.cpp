/*
 * Reads a written installer back, either to list its entries or to verify it against the program
 * texts this version writes and, when given, a project folder. Both commands go through
 * ReadInstaller(), which opens the script and its data files, hands the readers to a callback and
 * turns format and file errors into exit statuses. Verification runs in two directions: the
 * callback checks each entry it reads against the folder and collects the names, then a walk of
 * the folder looks for names the installer lacks. Differences gather in one list, printed at the
 * end, and decide the exit status.
 */
#include "cli/inspect.h"

#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "cli/exit_status.h"
#include "localisation/data_folder.h"
#include "localisation/language_list.h"
#include "localisation/script_texts.h"
#include "localisation/translator.h"
#include "packaging/code_block.h"
#include "packaging/collection.h"
#include "packaging/compile_run.h"
#include "packaging/compressed_program.h"
#include "packaging/exclusion.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "packaging/installer_format.h"
#include "packaging/installer_reader.h"
#include "packaging/large_layout.h"
#include "packaging/password_gate.h"
#include "packaging/stepped_reader.h"
#include "platform/c_quoted.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

using namespace packaging;

namespace {

// A name as one line shows it: control characters, a line break above all, in C escapes.
std::string Shown(std::string_view native) {
    // The test runs on the UTF-8 form, and one control byte puts the whole name in quoted form; a
    // name without one prints unquoted.
    const std::string text = platform::NativeToUtf8(native);
    for (char c : text) {
        if (platform::IsControlByte(static_cast<unsigned char>(c)))
            return platform::CQuoted(text, platform::ControlEscape::Hex);
    }
    return text;
}

// Entry names separate their parts with '/'; "a/b.txt" becomes "a\b.txt" where the separator is a
// backslash and stays as it is where it is '/'.
std::string NativeName(std::string_view relativeName, char separator) {
    std::string name(relativeName);
    for (char& c : name) {
        if (c == '/')
            c = separator;
    }
    return name;
}

// Runs `read` over the installer and, for the two-file layout, over its data files beside it
// (null otherwise); reports a missing, unreadable or damaged script or data file.
int ReadInstaller(const std::string& installer, std::ostream& err,
                  const std::function<int(InstallerReader&, SteppedReader*)>& read) {
    platform::NativeFileSystem fs;
    const std::string shown = platform::NativeToUtf8(installer);
    // Tested before opening, so that a mistyped name counts as bad input (2) and not as the file
    // failure (1) that a FileError gives.
    if (!fs.IsFile(installer)) {
        err << "quillpack-cli: " << shown << ": no such file\n";
        return kExitBadInput;
    }
    try {
        // Declared outside the condition because the callback gets a pointer to it; it stays empty
        // for an installer without data files, and the callback then sees null.
        std::optional<SteppedReader> data;
        if (SteppedReader::HasDataFiles(fs, installer))
            data.emplace(fs, installer);
        std::unique_ptr<ByteSource> source = fs.OpenRead(installer);
        InstallerReader reader(*source);
        // Errors thrown while the callback reads are caught below as well, so callbacks need no
        // handling of their own for a damaged installer.
        return read(reader, data ? &*data : nullptr);
    } catch (const SteppedFormatError& error) {
        // Damage is told as "file:line: reason". An error that names no file belongs to the script
        // itself, so the installer's name stands in its place.
        err << "quillpack-cli: "
            << (error.file().empty() ? shown : platform::NativeToUtf8(error.file())) << ":"
            << error.line() << ": " << error.what() << "\n";
        return kExitBadInput;
    } catch (const InstallerFormatError& error) {
        err << "quillpack-cli: " << shown << ":" << error.line() << ": " << error.what() << "\n";
        return kExitBadInput;
    } catch (const FileError& error) {
        err << "quillpack-cli: "
            << ErrorBoxText(FillIn(error.messageTemplate(), platform::NativeToUtf8(error.path())))
            << "\n";
        return kExitFailure;
    }
}

// One way this version writes the header and the program: untranslated or in a shipped
// language, the installer deleting itself or kept.
struct ProgramText {
    std::string language;  // empty: untranslated
    AfterInstall after;
    bool compressed;  // the program of a compressed installer, which inflates
    // These lines are held without their CR LF, unlike those of the program, because the reader
    // gives header lines that way.
    std::vector<std::string> header;
    std::vector<std::string> program;  // each line with its CR LF
    // A protected installer's: the line of the password's hash, which differs from installer
    // to installer and is checked for its form; npos for an open one.
    std::size_t gateLine = std::string::npos;
};

// The hash line as the packer writes it, with its CR LF.
bool IsGateLine(std::string_view line) {
    // The size test comes first: on a line shorter than two bytes, size() - 2 would wrap round.
    return line.size() >= 2 && line.substr(line.size() - 2) == "\r\n" &&
           ParseGateLine(line.substr(0, line.size() - 2)).has_value();
}

// Cuts after each line feed and keeps it, so the pieces joined give the text again: "a\r\nb"
// yields "a\r\n" and "b", and an empty text yields no line.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return lines;
}

// Builds the candidates that CheckProgram() narrows down. Each language gives eight: two choices
// for what happens after installing, times compressed or not, times password or none. The order
// matters, since the first survivor is reported: untranslated comes before the languages, which
// keep the order of the list.
std::vector<ProgramText> ProgramTexts(bool stepped) {
    std::vector<std::pair<std::string, std::unique_ptr<localisation::Translator>>> languages;
    // The null translator stands for the untranslated texts, which are thus compared even when no
    // language list can be read.
    languages.emplace_back("", nullptr);
    try {
        for (const std::string& code :
             localisation::ReadLanguageList(localisation::LanguageListPath())) {
            auto translator = std::make_unique<localisation::Translator>();
            // The reporter is silenced before the language is selected, so whatever the translator
            // would report does not mix with the verification's output.
            translator->SetReporter([](const std::string&) {});
            translator->SelectLanguage(platform::Utf8ToNative(code));
            // A code without a catalog adds nothing: its texts would only repeat the untranslated
            // ones.
            if (!code.empty() && !translator->CatalogPath().empty())
                languages.emplace_back(code, std::move(translator));
        }
    } catch (const FileError&) {
        // No list beside the program: the untranslated texts alone.
    }
    std::vector<ProgramText> texts;
    for (auto& [code, translator] : languages) {
        for (const AfterInstall after :
             {AfterInstall::DeleteInstaller, AfterInstall::KeepInstaller}) {
            for (const bool compressed : {false, true}) {
                for (const Protection protection : {Protection::None, Protection::Password}) {
                    const auto translated = [&](const std::vector<std::string>& lines) {
                        return translator ? localisation::TranslatedLines(lines, *translator)
                                          : JoinLines(lines);
                    };
                    // The hash line's place; its text differs in every protected installer.
                    const std::string gate = protection == Protection::Password ? "\r\n" : "";
                    // The bare CR LF in front holds the place of the hash line, so that the lines
                    // after it keep the same index as in a real protected script. In the stepped
                    // program the place is index 1, otherwise index 0, as gateLine records below.
                    const std::string program =
                        stepped
                            ? SteppedProgram(
                                  gate + translated(compressed
                                                        ? CompressedLargeProgramLines(protection)
                                                        : LargeProgramLines(protection)),
                                  after)
                            : gate + translated(compressed
                                                    ? CompressedCodeBlockLines(after, protection)
                                                    : CodeBlockLines(after, protection));
                    std::vector<std::string> header;
                    // Each header line must end in CR LF, since two characters are cut from it
                    // without a look at what they are.
                    for (std::string& line : LinesOf(translated(ScriptHeaderLines())))
                        header.push_back(line.substr(0, line.size() - 2));
                    const std::size_t gateLine = gate.empty() ? std::string::npos : stepped ? 1 : 0;
                    texts.push_back(
                        {code, after, compressed, std::move(header), LinesOf(program), gateLine});
                }
            }
        }
    }
    return texts;
}

std::string ShownLine(std::string_view line) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        line.remove_suffix(2);
    // The limit counts bytes after the line end is gone: a line of 100 bytes is shown whole, one
    // of 101 as its first 100 and "...".
    if (line.size() > 100)
        return Shown(line.substr(0, 100)) + "...";
    return Shown(line);
}

// Reads the header and the program, and compares them with every way this version writes
// them: what matches, or the first line where none does.
struct ProgramCheck {
    // Set when the whole program agreed; difference is then empty. Otherwise this is empty and
    // difference holds the one line to report.
    std::optional<ProgramText> match;
    std::string difference;
};

// Keeps a list of candidates and drops those that disagree, line by line. An empty list means that
// no single candidate fits all lines so far, even if each line occurs in some candidate: a header
// in one language followed by a program in another fails at the first line that tells them apart.
// The reader must already be past the entries that stand before the program.
ProgramCheck CheckProgram(InstallerReader& reader) {
    std::vector<ProgramText> texts = ProgramTexts(reader.Stepped());
    const std::vector<std::string>& header = reader.HeaderLines();
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Survivors are moved, not copied, into the new list, which then replaces the old one;
        // texts must not be read in between.
        std::vector<ProgramText> alive;
        for (ProgramText& text : texts) {
            if (i < text.header.size() && text.header[i] == header[i])
                alive.push_back(std::move(text));
        }
        if (alive.empty()) {
            return {std::nullopt,
                    "line " + std::to_string(i + 1) +
                        ": differs from the header this version writes: " + ShownLine(header[i])};
        }
        texts = std::move(alive);
    }
    std::string line;
    // i counts within the program from 0, while number follows the line in the script file, which
    // is what the messages show.
    std::uint64_t number = reader.CodeBlockLine();
    for (std::size_t i = 0;; ++i, ++number) {
        // The loop makes one round more than the script has program lines. With a candidate of 40
        // lines, a script that stops after 30 fails at i = 30, because 30 is not the candidate's
        // size; a 41st line fails because i = 40 is past its end; an exact script passes the last
        // round with i = 40 and no line.
        const bool more = reader.ProgramLine(line);
        std::vector<ProgramText> alive;
        bool atGate = false;
        for (ProgramText& text : texts) {
            // At the hash line's index a protected candidate accepts any line of the right form,
            // while an open candidate still wants its own text there.
            const bool gate = more && i == text.gateLine;
            atGate = atGate || gate;
            if (more
                    ? i < text.program.size() && (gate ? IsGateLine(line) : text.program[i] == line)
                    : i == text.program.size())
                alive.push_back(std::move(text));
        }
        // The special message is only for a line that begins as a password line does; anything
        // else at that place gets the general message below.
        if (alive.empty() && atGate && line.rfind(kGateLineStart, 0) == 0) {
            return {std::nullopt,
                    "line " + std::to_string(number) +
                        ": a password line not as the packer writes it ($PROJ_GATE = "
                        "'pbkdf2-sha256 ROUNDS SALT KEY'; with 32 and 64 lower-case hex digits): " +
                        ShownLine(line)};
        }
        if (alive.empty()) {
            return {std::nullopt,
                    "line " + std::to_string(number) +
                        (more ? ": differs from the program this version writes: " + ShownLine(line)
                              : ": the script ends before the program this version writes")};
        }
        texts = std::move(alive);
        // Several candidates can survive when their texts are the same; the first in the order of
        // ProgramTexts() is named.
        if (!more)
            return {std::move(texts.front()), ""};
    }
}

// Compares the decoded pieces of one entry with a file as they come.
class FileComparison {
  public:
    // Takes ownership of a source that must stand at the start of the file, since positions are
    // counted from there.
    explicit FileComparison(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

    // Pieces must come in the entry's order, as each is compared with the next bytes of the file.
    // After the first difference further pieces are ignored, so an entry yields one message.
    void Compare(std::string_view piece) {
        if (result_)
            return;
        if (buffer_.size() < piece.size())
            buffer_.resize(piece.size());
        std::size_t got = 0;
        try {
            got = source_->Read(buffer_.data(), piece.size());
        } catch (const FileError&) {
            result_ = "cannot be read in the folder";
            return;
        }
        if (std::memcmp(buffer_.data(), piece.data(), got) != 0) {
            // memcmp found a difference within the first got bytes, so this search stops before it
            // reaches the end of what was read.
            std::size_t at = 0;
            while (buffer_[at] == piece[at])
                ++at;
            result_ = DiffersFrom(compared_ + at);
            return;
        }
        compared_ += got;
        // A short read counts as the end of the file. For a file of 1000 bytes and two pieces of
        // 600, the second read gives 400; if those agree, the result is "differs from byte 1000
        // on", counted from 0.
        if (got < piece.size())
            result_ = DiffersFrom(compared_);
    }
    // After the last piece: what differs, if anything does.
    std::optional<std::string> Finish() {
        char extra;
        try {
            // A byte still left means the file is longer than the entry. For an empty entry, which
            // has no pieces, this read is the whole comparison.
            if (!result_ && source_->Read(&extra, 1) == 1)
                result_ = DiffersFrom(compared_);
        } catch (const FileError&) {
            result_ = "cannot be read in the folder";
        }
        return result_;
    }

  private:
    static std::string DiffersFrom(std::uint64_t at) {
        return "differs from byte " + std::to_string(at) + " on";
    }

    std::unique_ptr<ByteSource> source_;
    std::string buffer_;
    // Bytes found equal so far, which is also the position in the file where the next piece
    // begins.
    std::uint64_t compared_ = 0;
    std::optional<std::string> result_;
};

// Every file below the folder by its relative name, read only (no attribute is touched),
// each real folder once, what the patterns leave out left out.
void ProjectFiles(FileSystem& fs, const std::string& projectDir, const std::string& folder,
                  const Exclusion& exclusion, std::set<std::string>& visited,
                  std::vector<std::string>& files, std::vector<std::string>& folders,
                  std::vector<std::string>& unlisted) {
    // A folder reached a second time, for instance through a link back to a parent, ends the walk
    // here; without this the recursion could go round for ever. A folder without an identity is
    // walked without the check.
    if (auto identity = fs.FolderIdentity(folder); identity && !visited.insert(*identity).second)
        return;
    std::vector<FolderEntry> entries;
    if (!fs.ListFolder(folder, entries)) {
        unlisted.push_back(RelativeName(folder, projectDir, fs.Separator()));
        return;
    }
    for (const FolderEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = JoinPath(folder, entry.name, fs.Separator());
        const std::string relative = RelativeName(path, projectDir, fs.Separator());
        // A folder left out is not entered either, so nothing below it is collected.
        if (exclusion.LeavesOut(relative))
            continue;
        if (fs.IsFolder(path)) {
            // Recorded before the walk goes down, so a folder that is empty, cannot be listed or
            // was visited under another name still appears in the list.
            folders.push_back(relative);
            ProjectFiles(fs, projectDir, path, exclusion, visited, files, folders, unlisted);
        } else if (fs.IsFile(path)) {
            files.push_back(relative);
        }
    }
}

// The installer's own name below the project folder, when it lies there.
std::optional<std::string> InstallerInFolder(const std::string& installer,
                                             const std::string& projectDir, char separator) {
    // A bare file name has no folder part and is taken from the current folder. The folder goes
    // through FolderText(), as the project folder did, so that the two paths can be compared.
    const platform::PathParts parts = platform::SplitPath(installer);
    const std::string folder = platform::FolderText(parts.folder.empty() ? "." : parts.folder);
    if (folder.empty())
        return std::nullopt;
    const std::string full = JoinPath(folder, parts.name, separator);
    if (!LiesInFolder(full, projectDir, separator))
        return std::nullopt;
    return RelativeName(full, projectDir, separator);
}

}  // namespace

// Right-aligns a value in 12 characters: "size" gets eight spaces in front, an empty text becomes
// 12 spaces, and a longer text is left whole and pushes the row to the right.
std::string Column(const std::string& text) {
    return text.size() < 12 ? std::string(12 - text.size(), ' ') + text : text;
}

int ListInstaller(const std::string& installer, std::ostream& out, std::ostream& err) {
    return ReadInstaller(installer, err, [&](InstallerReader& reader, SteppedReader* data) {
        // The rows wait for the end: only then is it known whether the installer is a
        // compressed one, whose rows give the stored size too.
        struct Row {
            std::string name;
            bool folder;
            std::uint64_t size;
            std::uint64_t stored;
        };
        std::vector<Row> rows;
        bool compressed = false;
        // Generic, because entries come from the script's reader or from the data files' reader,
        // which offer the same calls.
        const auto list = [&](auto& entries) {
            while (entries.NextEntry()) {
                if (!entries.EntryIsFolder()) {
                    // The content is decoded and dropped. Damage met on the way ends the listing
                    // before a row is printed, and the sizes are asked for only once the entry has
                    // been read through.
                    while (!entries.ReadPiece().empty()) {
                    }
                }
                compressed = compressed || entries.EntryDeflated();
                rows.push_back({entries.EntryName(), entries.EntryIsFolder(), entries.EntrySize(),
                                entries.EntryStoredSize()});
            }
        };
        // The program too: a script cut short is damage, and it tells a compressed installer.
        const auto readProgram = [&] {
            // Checking the program lines too gives the stored column to a compressed installer in
            // which no single entry was deflated.
            for (std::string line; reader.ProgramLine(line);)
                compressed = compressed || IsCompressedProgramLine(line);
        };
        if (data) {
            // With data files the entries come from those; this one call moves the script's reader
            // on to its program.
            reader.NextEntry();
            readProgram();
            list(*data);
        } else {
            // The stepped layout's entries follow its program.
            list(reader);
            readProgram();
            if (reader.Stepped())
                list(reader);
        }
        if (compressed)
            out << Column("size") << "  " << Column("stored") << "  name\n";
        for (const Row& row : rows) {
            out << (row.folder ? Column("folder") : Column(std::to_string(row.size)));
            if (compressed)
                out << "  " << (row.folder ? Column("") : Column(std::to_string(row.stored)));
            out << "  " << Shown(row.name) << (row.folder ? "/\n" : "\n");
        }
        out << "Project name: " << Shown(data ? data->ProjectName() : reader.ProjectName()) << "\n"
            << "First file: " << Shown(data ? data->FirstFile() : reader.FirstFile()) << "\n";
        return kExitSuccess;
    });
}

int VerifyInstaller(const std::string& installer, const std::optional<std::string>& projectDir,
                    const std::vector<std::string>& excludePatterns, std::ostream& out,
                    std::ostream& err) {
    platform::NativeFileSystem fs;
    const char separator = fs.Separator();
    std::string folder;
    // Settled before the installer is opened. From here on an empty folder means that none was
    // given, and the comparisons with files are skipped.
    if (projectDir) {
        folder = platform::FolderText(*projectDir);
        if (folder.empty()) {
            err << "quillpack-cli: " << platform::NativeToUtf8(*projectDir)
                << ": no such folder; give the project folder as PROJECT_DIR\n";
            return kExitBadInput;
        }
    }

    std::vector<std::string> differences;
    // Names of files and folders alike, with '/' between the parts. The search for a folder's
    // contents further down relies on the set being sorted.
    std::set<std::string> names;
    std::size_t entries = 0;
    std::size_t folderEntries = 0;
    std::size_t deflatedEntries = 0;
    // This and program are kept outside the callback because the readers are gone when the closing
    // lines are written.
    bool ordinary = false;
    ProgramCheck program;
    const int status =
        ReadInstaller(installer, err, [&](InstallerReader& reader, SteppedReader* data) {
            const auto compare = [&](auto& source) {
                const std::string& name = source.EntryName();
                // Only the first of two entries with the same file name is compared with the
                // folder; the second is reported, decoded and counted.
                const bool first = names.insert(name).second;
                if (!first)
                    differences.push_back(Shown(name) + ": stands twice in the installer");
                if (source.EntryIsFolder()) {
                    ++folderEntries;
                    if (!folder.empty() &&
                        !fs.IsFolder(JoinPath(folder, NativeName(name, separator), separator)))
                        differences.push_back(Shown(name) + "/: missing in the folder");
                    return;
                }
                ++entries;
                if (source.EntryDeflated())
                    ++deflatedEntries;
                std::optional<FileComparison> comparison;
                if (!folder.empty() && first) {
                    const std::string path =
                        JoinPath(folder, NativeName(name, separator), separator);
                    if (!fs.IsFile(path)) {
                        differences.push_back(Shown(name) + ": missing in the folder");
                    } else {
                        try {
                            comparison.emplace(fs.OpenRead(path));
                        } catch (const FileError&) {
                            differences.push_back(Shown(name) + ": cannot be read in the folder");
                        }
                    }
                }
                // Runs without a comparison too: decoding is itself the check for damage.
                for (std::string_view piece; !(piece = source.ReadPiece()).empty();) {
                    if (comparison)
                        comparison->Compare(piece);
                }
                if (comparison) {
                    if (const std::optional<std::string> difference = comparison->Finish())
                        differences.push_back(Shown(name) + ": " + *difference);
                }
            };
            // The order of reading is fixed by the layout: entries that stand before the program,
            // then the program, then those after it or in the data files.
            while (reader.NextEntry())
                compare(reader);
            // The whole file counts: the program as well as the data.
            program = CheckProgram(reader);
            ordinary = !reader.Stepped();
            // Put at the front so that it is printed first. When the program does not match, the
            // entries of the stepped layouts are not read at all.
            if (!program.match) {
                differences.insert(differences.begin(), program.difference);
            } else if (data) {
                while (data->NextEntry())
                    compare(*data);
            } else if (reader.Stepped()) {
                while (reader.NextEntry())
                    compare(reader);
            }
            if (program.match && !program.match->compressed && deflatedEntries > 0) {
                differences.insert(differences.begin(),
                                   std::to_string(deflatedEntries) +
                                       " deflated file(s), which the program of an uncompressed "
                                       "installer cannot install");
            }
            return kExitSuccess;
        });
    // ReadInstaller() has already told the reason; differences collected before the damage are not
    // printed.
    if (status != kExitSuccess)
        return status;

    if (!folder.empty()) {
        const Exclusion exclusion(excludePatterns);
        // Empty when the installer lies outside the folder; the comparison with self below then
        // excludes no name.
        const std::optional<std::string> self = InstallerInFolder(installer, folder, separator);
        std::set<std::string> visited;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> unlisted;
        ProjectFiles(fs, folder, folder, exclusion, visited, files, folders, unlisted);
        for (const std::string& name : unlisted)
            differences.push_back(Shown(name) + ": folder cannot be listed");
        for (const std::string& name : files) {
            // Neither the installer nor a temporary file of the packer is part of the project.
            const bool temporary = name.size() >= kTemporarySuffix.size() &&
                                   name.compare(name.size() - kTemporarySuffix.size(),
                                                kTemporarySuffix.size(), kTemporarySuffix) == 0;
            // Left out only for the installer being verified, whose data files are recognised by
            // its name.
            const bool dataFile = self && IsDataFileOf(name, *self);
            // Nor is an installer or data file of ours, which the packer leaves out.
            if (names.count(name) == 0 && name != self && !temporary && !dataFile &&
                OwnFileKindAt(fs, JoinPath(folder, NativeName(name, separator), separator)) ==
                    OwnFile::None)
                differences.push_back(Shown(name) + ": missing in the installer");
        }
        // A folder the installer makes neither as an empty folder nor for a file below it.
        for (const std::string& name : folders) {
            // The slash keeps "ab" from matching "abc/x". For folder "a" and the names "a.txt" and
            // "a/b.txt", the search for "a/" lands on "a/b.txt", whose first two characters agree,
            // so the folder counts as held.
            const auto below = names.lower_bound(name + "/");
            const bool holds =
                below != names.end() && below->compare(0, name.size() + 1, name + "/") == 0;
            if (names.count(name) == 0 && !holds)
                differences.push_back(Shown(name) + "/: empty folder missing in the installer");
        }
    }

    for (const std::string& difference : differences)
        out << difference << "\n";
    // Differences go to standard output as the command's result, and one is enough for the failure
    // status.
    if (!differences.empty()) {
        out << differences.size() << " difference(s)\n";
        return kExitFailure;
    }
    // match is set here: a program without one has added a difference and returned above.
    out << "Program: as this version writes it"
        << (program.match->compressed ? " for a compressed installer, " : ", ")
        << (program.match->language.empty() ? std::string("untranslated")
                                            : "in language " + program.match->language)
        << (program.match->after == AfterInstall::KeepInstaller ? ", keeping the installer"
                                                                : ", deleting the installer")
        << (program.match->gateLine != std::string::npos ? ", asking for a password\n" : "\n");
    // Folders are mentioned only if there are some: "3 file(s)" or "3 file(s) and 1 empty
    // folder(s)".
    const std::string counted =
        std::to_string(entries) + " file(s)" +
        (folderEntries > 0 ? " and " + std::to_string(folderEntries) + " empty folder(s)" : "");
    // Without a folder only form was checked, and the text claims no more. With five files of
    // which two are deflated, the ordinary layout's note speaks of the other three.
    if (folder.empty()) {
        out << counted << " decoded; the installer is laid out as Quillpack writes it\n";
        // Its entries hold no sizes or checksums, but for deflated ones: lines lost whole, or
        // bytes changed within the alphabet, decode as well as the packed ones.
        if (ordinary && deflatedEntries == 0)
            out << "This layout holds no sizes or checksums: give the project folder as "
                   "PROJECT_DIR "
                   "to find damage that keeps its Base64 text well formed\n";
        else if (ordinary && deflatedEntries < entries)
            out << entries - deflatedEntries
                << " file(s) stored as they are hold no sizes or checksums: give the project "
                   "folder as PROJECT_DIR to find damage that keeps their Base64 text well "
                   "formed\n";
    } else {
        out << "All " << counted << " agree\n";
    }
    return kExitSuccess;
}

}  // namespace quillpack::cli
