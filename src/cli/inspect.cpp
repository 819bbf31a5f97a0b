#include "cli/inspect.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "packaging/collection.h"
#include "packaging/compile_run.h"
#include "packaging/exclusion.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "packaging/installer_reader.h"
#include "packaging/stepped_reader.h"
#include "platform/c_quoted.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

using namespace packaging;

namespace {

constexpr int kExitAgrees = 0;
constexpr int kExitDiffers = 1;
constexpr int kExitBadInstaller = 2;

constexpr std::string_view kTemporarySuffix = ".~tmp";

// A name as one line shows it: control characters, a line break above all, in C escapes.
std::string Shown(std::string_view native) {
    const std::string text = platform::NativeToUtf8(native);
    for (char c : text) {
        if (platform::IsControlByte(static_cast<unsigned char>(c)))
            return platform::CQuoted(text, platform::ControlEscape::Hex);
    }
    return text;
}

std::string NativeName(std::string_view relativeName, char separator) {
    std::string name(relativeName);
    for (char& c : name) {
        if (c == '/')
            c = separator;
    }
    return name;
}

// The ordinary layout's reader as any layout's.
class OrdinaryEntries final : public EntryReader {
  public:
    explicit OrdinaryEntries(ByteSource& source) : reader_(source) {}
    bool NextEntry() override { return reader_.NextEntry(); }
    const std::string& EntryName() const override { return reader_.EntryName(); }
    std::string_view ReadPiece() override { return reader_.ReadPiece(); }
    std::uint64_t EntrySize() const override { return reader_.EntrySize(); }
    const std::string& ProjectName() const override { return reader_.ProjectName(); }
    const std::string& FirstFile() const override { return reader_.FirstFile(); }

  private:
    InstallerReader reader_;
};

// Runs `read` over the installer, of whichever layout; reports a missing, unreadable or
// damaged script, or data file beside it.
int ReadInstaller(const std::string& installer, std::ostream& err,
                  const std::function<int(EntryReader&)>& read) {
    platform::NativeFileSystem fs;
    const std::string shown = platform::NativeToUtf8(installer);
    if (!fs.IsFile(installer)) {
        err << "quillpack-cli: " << shown << ": no such file\n";
        return kExitBadInstaller;
    }
    try {
        if (SteppedReader::IsStepped(fs, installer)) {
            SteppedReader reader(fs, installer);
            return read(reader);
        }
        std::unique_ptr<ByteSource> source = fs.OpenRead(installer);
        OrdinaryEntries reader(*source);
        return read(reader);
    } catch (const SteppedFormatError& error) {
        err << "quillpack-cli: "
            << (error.file().empty() ? shown : platform::NativeToUtf8(error.file())) << ":"
            << error.line() << ": " << error.what() << "\n";
        return kExitBadInstaller;
    } catch (const InstallerFormatError& error) {
        err << "quillpack-cli: " << shown << ":" << error.line() << ": " << error.what() << "\n";
        return kExitBadInstaller;
    } catch (const FileError& error) {
        err << "quillpack-cli: "
            << ErrorBoxText(FillIn(error.messageTemplate(), platform::NativeToUtf8(error.path())))
            << "\n";
        return kExitDiffers;
    }
}

// Compares the decoded pieces of one entry with a file as they come.
class FileComparison {
  public:
    explicit FileComparison(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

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
            std::size_t at = 0;
            while (buffer_[at] == piece[at])
                ++at;
            result_ = DiffersFrom(compared_ + at);
            return;
        }
        compared_ += got;
        if (got < piece.size())
            result_ = DiffersFrom(compared_);
    }
    // After the last piece: what differs, if anything does.
    std::optional<std::string> Finish() {
        char extra;
        try {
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
    std::uint64_t compared_ = 0;
    std::optional<std::string> result_;
};

// Every file below the folder by its relative name, read only (no attribute is touched),
// each real folder once, what the patterns leave out left out.
void ProjectFiles(FileSystem& fs, const std::string& projectDir, const std::string& folder,
                  const Exclusion& exclusion, std::set<std::string>& visited,
                  std::vector<std::string>& files, std::vector<std::string>& unlisted) {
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
        if (exclusion.LeavesOut(relative))
            continue;
        if (fs.IsFolder(path)) {
            ProjectFiles(fs, projectDir, path, exclusion, visited, files, unlisted);
        } else if (fs.IsFile(path)) {
            files.push_back(relative);
        }
    }
}

// The installer's own name below the project folder, when it lies there.
std::optional<std::string> InstallerInFolder(const std::string& installer,
                                             const std::string& projectDir, char separator) {
    const std::filesystem::path path(installer);
    std::string parent = path.parent_path().string();
    const std::string folder = platform::FolderText(parent.empty() ? "." : parent);
    if (folder.empty())
        return std::nullopt;
    const std::string full = JoinPath(folder, path.filename().string(), separator);
    if (!LiesInFolder(full, projectDir, separator))
        return std::nullopt;
    return RelativeName(full, projectDir, separator);
}

}  // namespace

int ListInstaller(const std::string& installer, std::ostream& out, std::ostream& err) {
    return ReadInstaller(installer, err, [&](EntryReader& reader) {
        while (reader.NextEntry()) {
            while (!reader.ReadPiece().empty()) {
            }
            std::string size = std::to_string(reader.EntrySize());
            if (size.size() < 12)
                size.insert(0, 12 - size.size(), ' ');
            out << size << "  " << Shown(reader.EntryName()) << "\n";
        }
        out << "Project name: " << Shown(reader.ProjectName()) << "\n"
            << "First file: " << Shown(reader.FirstFile()) << "\n";
        return kExitAgrees;
    });
}

int VerifyInstaller(const std::string& installer, const std::optional<std::string>& projectDir,
                    const std::vector<std::string>& excludePatterns, std::ostream& out,
                    std::ostream& err) {
    platform::NativeFileSystem fs;
    const char separator = fs.Separator();
    std::string folder;
    if (projectDir) {
        folder = platform::FolderText(*projectDir);
        if (folder.empty()) {
            err << "quillpack-cli: " << platform::NativeToUtf8(*projectDir)
                << ": no such folder; give the project folder as PROJECT_DIR\n";
            return kExitBadInstaller;
        }
    }

    std::vector<std::string> differences;
    std::set<std::string> names;
    std::size_t entries = 0;
    const int status = ReadInstaller(installer, err, [&](EntryReader& reader) {
        while (reader.NextEntry()) {
            ++entries;
            const std::string& name = reader.EntryName();
            const bool first = names.insert(name).second;
            if (!first)
                differences.push_back(Shown(name) + ": stands twice in the installer");
            std::optional<FileComparison> comparison;
            if (!folder.empty() && first) {
                const std::string path = JoinPath(folder, NativeName(name, separator), separator);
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
            for (std::string_view piece; !(piece = reader.ReadPiece()).empty();) {
                if (comparison)
                    comparison->Compare(piece);
            }
            if (comparison) {
                if (const std::optional<std::string> difference = comparison->Finish())
                    differences.push_back(Shown(name) + ": " + *difference);
            }
        }
        return kExitAgrees;
    });
    if (status != kExitAgrees)
        return status;

    if (!folder.empty()) {
        const Exclusion exclusion(excludePatterns);
        const std::optional<std::string> self = InstallerInFolder(installer, folder, separator);
        std::set<std::string> visited;
        std::vector<std::string> files;
        std::vector<std::string> unlisted;
        ProjectFiles(fs, folder, folder, exclusion, visited, files, unlisted);
        for (const std::string& name : unlisted)
            differences.push_back(Shown(name) + ": folder cannot be listed");
        for (const std::string& name : files) {
            // Neither the installer nor a temporary file of the packer is part of the project.
            const bool temporary = name.size() >= kTemporarySuffix.size() &&
                                   name.compare(name.size() - kTemporarySuffix.size(),
                                                kTemporarySuffix.size(), kTemporarySuffix) == 0;
            const bool data = self && IsDataFileOf(name, *self);
            if (names.count(name) == 0 && name != self && !temporary && !data)
                differences.push_back(Shown(name) + ": missing in the installer");
        }
    }

    for (const std::string& difference : differences)
        out << difference << "\n";
    if (!differences.empty()) {
        out << differences.size() << " difference(s)\n";
        return kExitDiffers;
    }
    if (folder.empty()) {
        out << entries << " file(s) decoded; the installer is laid out as Quillpack writes it\n";
    } else {
        out << "All " << entries << " file(s) agree\n";
    }
    return kExitAgrees;
}

}  // namespace quillpack::cli
