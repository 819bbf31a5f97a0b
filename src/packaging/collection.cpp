#include "packaging/collection.h"

#include <algorithm>

#include "packaging/exclusion.h"
#include "packaging/file_error.h"
#include "packaging/run_texts.h"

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
               Selection& selection)
        : fs_(fs), fileList_(fileList), outputPath_(std::move(outputPath)), selection_(selection) {}

    std::vector<CollectNote>& notes() { return notes_; }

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
        if (!fs_.ListFolder(folder, entries))
            throw FileError(FileError::Kind::CannotOpenFolder, folder);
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
            const std::string path = JoinPath(folder, entry.name, separator);
            if (path.size() > fs_.MaxPathLength())
                throw FileError(FileError::Kind::PathTooLong, path);
            if (selection_.LeavesOut(fs_, path)) {
                covered = true;  // left out on purpose: no note of an empty folder
                continue;
            }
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
                const bool packed = File(path);
                if (packed && outside)
                    NoteLink(texts::kLogOutsideFileLink, path);
                covered |= packed;
            } else if (fs_.IsFolder(path)) {
                LinkedFolder(path, outside);
                covered = true;
            }
        }
        if (identity)
            ancestors_.pop_back();
        if (!covered && !isRoot)
            notes_.push_back({CompileStep::EmptyFolder, texts::kLogEmptyFolder, folder, {}});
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

    bool File(const std::string& path) {
        // The installer the run writes is output, not project; the tool's own temporary files
        // would serve a Base64 copy of a file to anyone.
        if (path == outputPath_ || IsDataFileOf(path, outputPath_))
            return false;
        if (IsTemporaryName(path)) {
            notes_.push_back({CompileStep::LeftOut, texts::kLogTemporaryLeftOut, path, {}});
            return false;
        }
        if (IsInstallerOwnFile(path)) {
            notes_.push_back({CompileStep::LeftOut, texts::kLogInstallerOwnLeftOut, path, {}});
            return false;
        }
        fileList_.push_back(path);
        return true;
    }

    // The installer's own files stand beside it, at the top of the installed project.
    bool IsInstallerOwnFile(const std::string& path) const {
        const std::string_view root = selection_.projectDir;
        // A drive's root keeps its separator.
        const std::size_t start =
            root.size() + (!root.empty() && root.back() == fs_.Separator() ? 0 : 1);
        return path.size() > start && path.compare(0, root.size(), root) == 0 &&
               std::string_view(path).substr(start) == kInstallerGateName;
    }

    FileSystem& fs_;
    std::vector<std::string>& fileList_;
    std::string outputPath_;
    Selection& selection_;
    std::vector<std::string> ancestors_;
    std::vector<CollectNote> notes_;
    std::optional<std::string> realRoot_;
};

}  // namespace

CollectionReport CollectProject(FileSystem& fs, const CompileInputs& inputs,
                                const std::string& outputPath, std::vector<std::string>& fileList) {
    Selection selection{inputs.projectDir, Exclusion(inputs.excludePatterns), inputs.order};
    Collection collection(fs, fileList, outputPath, selection);
    collection.Run(inputs.projectDir);
    CollectionReport report;
    report.notes = std::move(collection.notes());
    report.excluding = !selection.exclusion.Empty();
    report.filesLeftOut = selection.filesLeftOut;
    report.foldersLeftOut = selection.foldersLeftOut;
    return report;
}

}  // namespace quillpack::packaging
