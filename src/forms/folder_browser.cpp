#include "forms/folder_browser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "packaging/paths.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"

namespace quillpack::forms {

namespace {

bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    // The slash has to follow the folder's text, else a common beginning would be enough:
    // "/proc/fs" lies below "/proc", "/process" does not.
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// Where the rows start when the process's folder is gone: the home folder, else the root.
std::vector<std::string> FallbackFolders() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
    const char* drive = std::getenv("SystemDrive");
    return {home != nullptr ? home : "", std::string(drive != nullptr ? drive : "C:") + "\\"};
#else
    const char* home = std::getenv("HOME");
    // An unset variable becomes an empty entry, which the constructor skips.
    return {home != nullptr ? home : "", "/"};
#endif
}

}  // namespace

bool IsPseudoFileSystem(std::string_view type, std::string_view root) {
    static constexpr std::array<std::string_view, 22> kTypes = {
        "autofs",    "binfmt_misc", "bpf",      "cgroup",   "cgroup2",    "configfs",
        "debugfs",   "devpts",      "devtmpfs", "efivarfs", "fusectl",    "hugetlbfs",
        "mqueue",    "nsfs",        "proc",     "pstore",   "rpc_pipefs", "securityfs",
        "selinuxfs", "sysfs",       "tracefs",  "rootfs"};
    if (std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end())
        return true;
    // The mount point counts as well as the type, so a tmpfs at "/dev/shm" is left out here
    // although tmpfs is not in the list. A tmpfs at "/tmp" passes every test and is treated as an
    // ordinary volume.
    if (IsAtOrBelow(root, "/proc") || IsAtOrBelow(root, "/sys") || IsAtOrBelow(root, "/dev"))
        return true;
    // The system's runtime areas; removable media mounted below /run/media stay.
    return type == "tmpfs" && IsAtOrBelow(root, "/run");
}

bool SameDrive(std::string_view a, std::string_view b) {
#ifdef _WIN32
    // Drive roots are letters and separators; the letters' case does not count.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return lower(x) == lower(y);
           });
#else
    return a == b;
#endif
}

std::string DriveHolding(const std::vector<Drive>& drives, const std::string& folder,
                         char separator) {
    std::string best;
    for (const Drive& drive : drives) {
        // Only a longer root replaces the best so far. With "/" and "/media/stick" as drives, the
        // folder "/media/stick/a" gives the second, whichever is listed first.
        if (drive.root.size() > best.size() && WayDown(drive.root, folder, separator))
            best = drive.root;
    }
    return best;
}

std::string DriveText(const Drive& drive) {
    std::string text = platform::NativeToUtf8(drive.root);
    if (!drive.label.empty())
        text += " [" + drive.label + ']';
    return text;
}

std::optional<std::vector<std::string>> WayDown(const std::string& root, const std::string& current,
                                                char separator) {
    std::vector<std::string> names;
    // An empty list means that the folder is the root itself, which callers must tell apart from
    // nullopt, a folder outside the root.
    if (current == root)
        return names;
    const std::string prefix = packaging::FolderPrefix(root, separator);
    if (!current.starts_with(prefix))
        return std::nullopt;
    std::size_t start = prefix.size();
    while (start < current.size()) {
        std::size_t end = current.find(separator, start);
        if (end == std::string::npos)
            end = current.size();
        // Doubled or closing separators leave empty pieces, which are no folder names: a rest of
        // "a//b/" gives "a" and "b".
        if (end > start)
            names.push_back(current.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

void SortFolderNames(std::vector<std::string>& names, const Collation& collation) {
    // The collation reads text; the bytes decide between names that read alike.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // The readable form is made once per name instead of in each comparison. The native bytes
    // travel along unchanged, because the paths are built from them.
    for (std::string& name : names)
        keyed.emplace_back(platform::NativeToUtf8(name), std::move(name));
    using LetterCase = Collation::LetterCase;
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        // Zero from one step passes the pair on to the next. The closing byte comparison separates
        // any two different names, so the result does not depend on the order in which the
        // directory listed them; std::sort alone promises nothing about ties.
        if (int order = collation.Compare(a.first, b.first, LetterCase::Ignored))
            return order < 0;
        if (int order = collation.Compare(a.first, b.first, LetterCase::Counted))
            return order < 0;
        return a.second < b.second;
    });
    names.clear();
    for (auto& [shown, name] : keyed)
        names.push_back(std::move(name));
}

std::vector<std::string> SubFolderNames(const std::string& folder, const Collation& collation) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(platform::FileSystemPath(folder), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored))
            names.push_back(platform::NativePath(it->path().filename()));
    }
    SortFolderNames(names, collation);
    return names;
}

std::vector<FolderRow> FolderRows(const std::string& root, const std::string& current,
                                  const std::vector<std::string>& subFolders, char separator) {
    const auto way = WayDown(root, current, separator);
    // Without a way down, the current folder takes the root's place as the only open row, at level
    // 0, and its sub-folders follow at level 1.
    const std::string& top = way ? root : current;
    std::vector<FolderRow> rows{{top, top, 0, FolderRow::Kind::Open}};
    if (way) {
        // Each path is built from the row before it, so the names must come from the top down. A
        // root "/" with the way "home", "ann" gives levels 0, 1 and 2, and sub-folders get level
        // 3.
        for (const std::string& name : *way) {
            rows.push_back({packaging::JoinPath(rows.back().path, name, separator), name,
                            rows.back().level + 1, FolderRow::Kind::Open});
        }
    }
    const int level = rows.back().level + 1;
    for (const std::string& name : subFolders)
        rows.push_back(
            {packaging::JoinPath(current, name, separator), name, level, FolderRow::Kind::Sub});
    return rows;
}

std::vector<ListRow> FolderListRows(const std::vector<FolderRow>& rows) {
    std::vector<ListRow> shown;
    shown.reserve(rows.size());
    for (const FolderRow& row : rows)
        shown.push_back(
            {platform::NativeToUtf8(row.name), row.level, row.kind == FolderRow::Kind::Open});
    return shown;
}

int CurrentFolderRow(const std::vector<FolderRow>& rows) {
    int current = 0;
    // Relies on FolderRows putting the open rows in order of depth, the current folder last. Empty
    // rows also give 0, which is then no valid index.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == FolderRow::Kind::Open)
            current = static_cast<int>(i);
    }
    return current;
}

FolderBrowser::FolderBrowser(Volumes& volumes, const Collation& collation)
    : volumes_(volumes), collation_(collation) {
    std::error_code error;
    const std::filesystem::path start = std::filesystem::current_path(error);
    current_ = error ? std::string() : platform::FolderText(platform::NativePath(start));
    if (current_.empty()) {
        for (const std::string& folder : FallbackFolders()) {
            if (!folder.empty() && EnterOnDrive(folder, volumes_.DriveOf(folder)))
                return;
        }
        return;
    }
    drive_ = volumes_.DriveOf(current_);
    Rebuild();
}

void FolderBrowser::SetListener(std::function<void()> rowsChanged) {
    listener_ = std::move(rowsChanged);
    if (listener_)
        listener_();
}

bool FolderBrowser::Enter(const std::string& folder) {
    return EnterOnDrive(folder, drive_);
}

bool FolderBrowser::EnterRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    // A copy: entering rebuilds the rows.
    const std::string path = rows_[static_cast<std::size_t>(row)].path;
    return Enter(path);
}

bool FolderBrowser::SetDrive(const std::string& drive) {
    // The drive already shown leaves the current folder alone, so choosing it again does not lead
    // back to the root.
    if (SameDrive(drive, drive_))
        return true;
#ifdef _WIN32
    // "D:" without a separator is the folder the process keeps as that drive's current one.
    std::string target = drive;
    // Only a root of the form "D:\" is shortened, to "D:". The full root is still passed on as the
    // drive, since the rows start from it.
    if (target.size() == 3 && target[1] == ':')
        target.pop_back();
    return EnterOnDrive(target, drive);
#else
    return EnterOnDrive(drive, drive);
#endif
}

bool FolderBrowser::EnterOnDrive(const std::string& folder, const std::string& drive) {
    if (folder.empty())
        return false;
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    std::filesystem::current_path(platform::FileSystemPath(folder), error);
    if (error)
        return false;
    std::string entered =
        platform::FolderText(platform::NativePath(std::filesystem::current_path(error)));
    if (entered.empty()) {
        // Gone the moment it was entered: the process goes back where it was.
        std::filesystem::current_path(before, error);
        return false;
    }
    current_ = std::move(entered);
    // A link may lead onto another volume; the rows then start at that volume's root.
    drive_ = WayDown(drive, current_, platform::NativeFileSystem::kSeparator)
                 ? drive
                 : volumes_.DriveOf(current_);
    Rebuild();
    return true;
}

void FolderBrowser::Refresh() {
    Rebuild();
}

void FolderBrowser::Rebuild() {
    rows_ = FolderRows(drive_, current_, SubFolderNames(current_, collation_),
                       platform::NativeFileSystem::kSeparator);
    if (listener_)
        listener_();
}

}  // namespace quillpack::forms
