#include "packaging/collection.h"

#include <algorithm>

#include "packaging/base64_lines.h"
#include "packaging/exclusion.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/run_texts.h"
#include "packaging/settings.h"

namespace quillpack::packaging {

bool IsTemporaryName(std::string_view path) {
    auto endsWith = [path](std::string_view suffix) {
        return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    };
    return endsWith(kTemporarySuffix) || endsWith(kInstallerTemporarySuffix);
}

bool IsDataFileOf(std::string_view path, std::string_view scriptPath) {
    constexpr std::string_view kPhp = ".php";
    if (scriptPath.size() < kPhp.size())
        return false;
    const std::string stem =
        std::string(scriptPath.substr(0, scriptPath.size() - kPhp.size())) + "-data";
    if (path.size() < stem.size() + kPhp.size() || path.substr(0, stem.size()) != stem ||
        path.substr(path.size() - kPhp.size()) != kPhp)
        return false;
    std::string_view middle = path.substr(stem.size(), path.size() - stem.size() - kPhp.size());
    if (middle.empty())
        return true;
    if (middle.size() < 2 || middle[0] != '-')
        return false;
    middle.remove_prefix(1);
    return std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// The lines of `text`, without their line ends (CR LF or LF, as an upload may leave them),
// as far as they stand whole.
std::vector<std::string_view> FirstLines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (lines.size() < count) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            break;
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

}  // namespace

OwnFile OwnFileKind(std::string_view start) {
    const std::vector<std::string_view> lines = FirstLines(start, 5);
    if (!lines.empty() && lines[0] == kDataFileFirstLine)
        return OwnFile::DataFile;
    // Lines 2 and 5 are texts a catalog may translate; the address line is the build's own.
    if (lines.size() == 5 && lines[0] == "<?php" && lines[1].substr(0, 3) == "// " &&
        lines[2] == "// " + std::string(kProductPageAddress) && lines[3].empty())
        return OwnFile::Installer;
    return OwnFile::None;
}

OwnFile OwnFileKindAt(FileSystem& fs, const std::string& path) {
    std::string start(kOwnFileProbe, '\0');
    std::size_t got = 0;
    try {
        std::unique_ptr<ByteSource> source = fs.OpenRead(path);
        while (got < start.size()) {
            const std::size_t n = source->Read(start.data() + got, start.size() - got);
            if (n == 0)
                break;
            got += n;
        }
    } catch (const FileError&) {
        return OwnFile::None;
    }
    start.resize(got);
    return OwnFileKind(start);
}

namespace {

// The bytes of a Base64 text, at most `wanted` of them; line ends and pads are passed over.
std::string DecodedStart(std::string_view base64Text, std::size_t wanted) {
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : base64Text) {
        if (bytes.size() >= wanted)
            break;
        const unsigned char value = kBase64Values[static_cast<unsigned char>(c)];
        if (value == kNotBase64)
            continue;
        bits = (bits << 6) | value;
        if (++held == 4) {
            bytes += static_cast<char>(bits >> 16);
            bytes += static_cast<char>(bits >> 8);
            bytes += static_cast<char>(bits);
            held = 0;
            bits = 0;
        }
    }
    if (bytes.size() > wanted)
        bytes.resize(wanted);
    return bytes;
}

}  // namespace

OwnFile OwnFileKindOfText(std::string_view base64Text) {
    // Both kinds begin "<?php": the first two groups tell most files apart, which spares the
    // decoding of a kilobyte of each.
    constexpr std::string_view kCommonStart = "<?php";
    static_assert(kDataFileFirstLine.substr(0, kCommonStart.size()) == kCommonStart);
    if (DecodedStart(base64Text, kCommonStart.size()) != kCommonStart)
        return OwnFile::None;
    return OwnFileKind(DecodedStart(
        base64Text.substr(0, kOwnFileProbe / 3 * 4 + kOwnFileProbe / 57 * 2), std::string::npos));
}

namespace {

// The command line's choices for the collection, and what they left out.
struct Selection {
    std::string_view projectDir;
    Exclusion exclusion;
    EntryOrder order = EntryOrder::Listing;
    std::size_t filesLeftOut = 0;
    std::size_t foldersLeftOut = 0;

    bool LeavesOut(FileSystem& fs, const std::string& path) {
        if (exclusion.Empty() ||
            !exclusion.LeavesOut(RelativeName(path, projectDir, fs.Separator())))
            return false;
        if (fs.IsFolder(path)) {
            ++foldersLeftOut;
        } else if (fs.IsFile(path)) {
            ++filesLeftOut;
        }
        return true;
    }
};

class Collection {
  public:
    Collection(FileSystem& fs, std::vector<std::string>& fileList, std::string outputPath,
               Selection& selection, std::string_view projectName,
               const std::function<void()>& opening)
        : fs_(fs),
          fileList_(fileList),
          outputPath_(std::move(outputPath)),
          selection_(selection),
          projectName_(projectName),
          opening_(opening) {}

    std::vector<CollectNote>& notes() { return notes_; }
    std::vector<EmptyFolder>& emptyFolders() { return emptyFolders_; }
    std::vector<std::optional<std::uint64_t>>& listedSizes() { return listedSizes_; }

    // The folders above the project count as already on the way down: a link to one of them
    // would pack everything beside the project.
    void Run(const std::string& root) {
        std::string above = root;
        for (int depth = 0; depth < 4096; ++depth) {
            std::optional<std::string> identity = fs_.FolderIdentity(above);
            if (!identity || IsOnTheWayDown(*identity))
                break;
            ancestors_.push_back(*identity);
            above = JoinPath(above, "..", fs_.Separator());
            if (above.size() > fs_.MaxPathLength())
                break;
        }
        // The project folder itself goes on the chain when it is entered.
        if (!ancestors_.empty())
            ancestors_.erase(ancestors_.begin());
        try {
            realRoot_ = fs_.RealPath(root);
        } catch (const FileError&) {
            // Links are then followed without telling inside from outside.
        }
        root_ = root;
        Folder(root, true);
    }

  private:
    bool IsOnTheWayDown(const std::string& identity) const {
        for (const std::string& seen : ancestors_) {
            if (seen == identity)
                return true;
        }
        return false;
    }

    void Folder(const std::string& folder, bool isRoot = false) {
        // A folder already on the way down is a loop: it is entered only the first time.
        std::optional<std::string> identity = fs_.FolderIdentity(folder);
        if (identity && IsOnTheWayDown(*identity))
            return;
        if (identity)
            ancestors_.push_back(*identity);

        std::vector<FolderEntry> entries;
        if (std::string reason; !fs_.ListFolder(folder, entries, &reason))
            throw FileError::WithReason(FileError::Kind::CannotOpenFolder, folder, reason);
        if (selection_.order == EntryOrder::ByName) {
            std::sort(entries.begin(), entries.end(),
                      [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        }
        const char separator = fs_.Separator();
        // Whether the installer re-creates this folder, or a note about a folder below it
        // already tells the user.
        bool covered = false;
        for (const FolderEntry& entry : entries) {
            if (entry.name == "." || entry.name == "..")
                continue;
            // Where each file costs a call to the system (Windows, a network share), listing
            // a large tree takes seconds.
            if (opening_)
                opening_();
            const std::string path = JoinPath(folder, entry.name, separator);
            if (path.size() > fs_.MaxPathLength())
                throw FileError(FileError::Kind::PathTooLong, path);
            // What is left out on purpose leaves its folder to be made all the same.
            if (selection_.LeavesOut(fs_, path))
                continue;
            // A link to nothing stops the run here: only the exclusions above leave one out.
            const bool outside = entry.link && LeadsOutside(path);
            if (entry.attributes == kAttrDirectory) {
                LinkedFolder(path, outside);
                covered = true;
                continue;
            }
            if (entry.attributes != kAttrArchive)
                fs_.SetAttributes(path, kAttrArchive);
            if (entry.attributes == kAttrArchive || fs_.IsFile(path)) {
                const bool packed = File(path, entry.link ? std::nullopt : entry.size);
                if (packed && outside)
                    NoteLink(texts::kLogOutsideFileLink, path);
                covered |= packed;
            } else if (fs_.IsFolder(path)) {
                LinkedFolder(path, outside);
                covered = true;
            } else if (fs_.Exists(path)) {
                // A pipe, a socket or a device: nothing a web server could be given.
                notes_.push_back({CompileStep::LeftOut, texts::kLogNotARegularFile, path, {}});
            }
        }
        if (identity)
            ancestors_.pop_back();
        if (!covered && !isRoot) {
            notes_.push_back({CompileStep::EmptyFolder, texts::kLogEmptyFolder, folder, {}});
            emptyFolders_.push_back({fileList_.size(), folder});
        }
    }

    // Whether a link leads out of the project; one that leads to nothing throws.
    bool LeadsOutside(const std::string& path) {
        const std::optional<std::string> real = fs_.RealPath(path);
        if (!real) {
            // Where the system cannot resolve links at all, nothing is known to be missing.
            if (!realRoot_)
                return false;
            throw FileError(FileError::Kind::BrokenLink, path, fs_.LinkText(path).value_or("?"));
        }
        return realRoot_ && !LiesInFolder(*real, *realRoot_, fs_.Separator()) &&
               *real != *realRoot_;
    }

    void NoteLink(const char* line, const std::string& path) {
        notes_.push_back({CompileStep::OutsideLink, line, path, fs_.LinkText(path).value_or("")});
    }

    // A folder, noted when a link leads to it from outside and it is entered.
    void LinkedFolder(const std::string& path, bool outside) {
        if (outside) {
            const std::optional<std::string> identity = fs_.FolderIdentity(path);
            if (!identity || !IsOnTheWayDown(*identity))
                NoteLink(texts::kLogOutsideFolderLink, path);
        }
        Folder(path);
    }

    // Whether a name beside the installer on the server is one the installer takes for a file
    // of its own: its script, its data files, its lock and its password gate's count.
    bool IsReservedName(const std::string& path) const {
        const std::string prefix = FolderPrefix(root_, fs_.Separator());
        if (path.compare(0, prefix.size(), prefix) != 0 ||
            path.find(fs_.Separator(), prefix.size()) != std::string::npos)
            return false;
        const std::string script = prefix + ScriptFileName(projectName_);
        const std::string name = path.substr(prefix.size());
        return name == kInstallerLockName || name == kInstallerGateName || path == script ||
               IsDataFileOf(path, script);
    }

    bool File(const std::string& path, std::optional<std::uint64_t> listedSize) {
        // On the server, a project file under one of the installer's own names would be
        // overwritten or would stop the installation; one of ours is output, not project.
        if (IsReservedName(path) || path == outputPath_ || IsDataFileOf(path, outputPath_)) {
            if (OwnFileKindAt(fs_, path) == OwnFile::None)
                throw FileError(FileError::Kind::ReservedName, path);
            // What this run writes anew is left out without a word.
            if (path != outputPath_ && !IsDataFileOf(path, outputPath_))
                notes_.push_back({CompileStep::LeftOut, texts::kLogOwnFileLeftOut, path, {}});
            return false;
        }
        if (IsTemporaryName(path)) {
            notes_.push_back({CompileStep::LeftOut, texts::kLogTemporaryLeftOut, path, {}});
            return false;
        }
        fileList_.push_back(path);
        listedSizes_.push_back(listedSize);
        return true;
    }

    FileSystem& fs_;
    std::vector<std::string>& fileList_;
    std::vector<std::optional<std::uint64_t>> listedSizes_;  // one a file of this run's
    std::string outputPath_;
    Selection& selection_;
    std::vector<std::string> ancestors_;
    std::vector<CollectNote> notes_;
    std::vector<EmptyFolder> emptyFolders_;
    std::optional<std::string> realRoot_;
    std::string root_;
    std::string projectName_;
    const std::function<void()>& opening_;
};

}  // namespace

CollectionReport CollectProject(FileSystem& fs, const CompileInputs& inputs,
                                const std::string& outputPath, std::vector<std::string>& fileList,
                                const std::function<void()>& opening) {
    Selection selection{inputs.projectDir, Exclusion(inputs.excludePatterns), inputs.order};
    Collection collection(fs, fileList, outputPath, selection, inputs.projectName, opening);
    collection.Run(inputs.projectDir);
    CollectionReport report;
    report.notes = std::move(collection.notes());
    report.emptyFolders = std::move(collection.emptyFolders());
    report.excluding = !selection.exclusion.Empty();
    report.filesLeftOut = selection.filesLeftOut;
    report.foldersLeftOut = selection.foldersLeftOut;
    report.listedSizes = std::move(collection.listedSizes());
    return report;
}

}  // namespace quillpack::packaging
