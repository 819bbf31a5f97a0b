#include "packaging/compile_run.h"

#include <algorithm>
#include <new>
#include <set>

#include "packaging/base64_lines.h"
#include "packaging/buffered_stream.h"
#include "packaging/exclusion.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/run_texts.h"

namespace quillpack::packaging {

namespace {

constexpr std::string_view kTemporarySuffix = ".~tmp";
constexpr int kMaxNameTries = 1000;

bool EndsWith(std::string_view text, char c) {
    return !text.empty() && text.back() == c;
}

std::string FolderPrefix(std::string_view folder, char separator) {
    std::string prefix(folder);
    if (!EndsWith(prefix, separator))
        prefix += separator;
    return prefix;
}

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

void Collect(FileSystem& fs, const std::string& folder, std::vector<std::string>& fileList,
             std::set<std::string>& visited, Selection& selection) {
    // A folder reached twice, through a link that leads back, is listed only the first time.
    std::optional<std::string> identity = fs.FolderIdentity(folder);
    if (identity && !visited.insert(*identity).second)
        return;

    std::vector<FolderEntry> entries;
    if (!fs.ListFolder(folder, entries))
        return;
    if (selection.order == EntryOrder::ByName) {
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    }
    const char separator = fs.Separator();
    for (const FolderEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = JoinPath(folder, entry.name, separator);
        if (selection.LeavesOut(fs, path))
            continue;
        if (entry.attributes == kAttrDirectory) {
            Collect(fs, path, fileList, visited, selection);
            continue;
        }
        if (entry.attributes != kAttrArchive)
            fs.SetAttributes(path, kAttrArchive);
        if (fs.IsFile(path)) {
            fileList.push_back(path);
        } else if (fs.IsFolder(path)) {
            Collect(fs, path, fileList, visited, selection);
        }
    }
}

std::string CandidateName(const std::string& base, int attempt) {
    if (attempt == 0)
        return base + std::string(kTemporarySuffix);
    return base + "." + std::to_string(attempt) + std::string(kTemporarySuffix);
}

// Runs `attempt` on the names beside `base` until one is free. A name that is taken, by a
// project file or by anything else, is never replaced: `attempt` creates exclusively, and a
// refusal where something stands moves on to the next name.
template <class Attempt>
auto OnFreeName(FileSystem& fs, const std::string& base, Attempt attempt) {
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        const std::string name = CandidateName(base, tries);
        try {
            return attempt(name);
        } catch (const FileError& error) {
            if (error.kind() != FileError::Kind::CannotCreate || !fs.Exists(name))
                throw;
        }
    }
    throw FileError(FileError::Kind::CannotCreate, CandidateName(base, 0));
}

// Encodes one project file into a temporary file of its own and returns the text's length;
// `temporaries` learns the name as soon as the file exists.
std::uint64_t EncodeToTemporary(FileSystem& fs, const std::string& path,
                                std::vector<std::string>& temporaries) {
    return OnFreeName(fs, path, [&](const std::string& name) {
        temporaries.push_back(name);
        try {
            return EncodeFileToFile(fs, path, name, CreateMode::Exclusive);
        } catch (const FileError& error) {
            // Neither an unopenable source nor a refused creation leaves a file of ours.
            if (error.kind() == FileError::Kind::CannotOpen ||
                error.kind() == FileError::Kind::CannotCreate) {
                temporaries.pop_back();
            }
            throw;
        }
    });
}

// Writes the script beside the output and moves it into place once complete, so a failure
// never leaves a truncated script where a good one stood.
void WriteScript(FileSystem& fs, const ScriptBuffer& script, const std::string& outputPath) {
    std::string partName;
    std::unique_ptr<ByteSink> sink;
    try {
        sink = OnFreeName(fs, outputPath, [&](const std::string& name) {
            partName = name;
            return fs.Create(name, CreateMode::Exclusive);
        });
    } catch (const FileError&) {
        throw FileError(FileError::Kind::CannotCreate, outputPath);
    }
    try {
        BufferedSink buffered(*sink);
        for (const TextBlock& piece : script.Pieces())
            buffered.Write(piece.data(), piece.size());
        buffered.Close();
    } catch (const FileError&) {
        sink.reset();
        fs.Remove(partName);
        throw FileError(FileError::Kind::CannotWrite, outputPath);
    }
    sink.reset();
    if (!fs.Rename(partName, outputPath)) {
        fs.Remove(partName);
        throw FileError(FileError::Kind::CannotCreate, outputPath);
    }
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool TrimmedIsEmpty(std::string_view text) {
    for (char c : text) {
        if (!IsBlankOrControl(c))
            return false;
    }
    return true;
}

const char* FirstFailedCheck(const CompileInputs& inputs) {
    if (inputs.projectDir.empty())
        return texts::kNoProjectFolder;
    if (TrimmedIsEmpty(inputs.projectName))
        return texts::kNoProjectName;
    if (inputs.indexFile.empty())
        return texts::kNoFirstFile;
    return nullptr;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name, char separator) {
    std::string path = FolderPrefix(folder, separator);
    path += name;
    return path;
}

std::string RelativeName(std::string_view path, std::string_view projectDir, char separator) {
    std::string name(path);
    const std::string prefix = FolderPrefix(projectDir, separator);
    if (auto at = name.find(prefix); at != std::string::npos)
        name.erase(at, prefix.size());
    if (separator != '/') {
        for (char& c : name) {
            if (c == separator)
                c = '/';
        }
    }
    return name;
}

bool LiesInFolder(std::string_view path, std::string_view projectDir, char separator) {
    return path.find(FolderPrefix(projectDir, separator)) != std::string_view::npos;
}

std::string ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

void CollectFiles(FileSystem& fs, const std::string& folder, std::vector<std::string>& fileList) {
    std::set<std::string> visited;
    Selection everything;
    Collect(fs, folder, fileList, visited, everything);
}

CompileResult RunCompile(const CompileInputs& inputs, CompileStores& stores,
                         CompileObserver& observer, FileSystem& fs) {
    auto tr = [&](std::string_view english) { return observer.Translate(english); };
    auto report = [&](CompileStep step, std::string line, std::string_view file = {},
                      std::size_t index = 0) {
        observer.OnEvent({step, std::move(line), file, index, stores.fileList.size()});
    };

    CompileResult result;
    if (const char* problem = FirstFailedCheck(inputs)) {
        result.message = tr(problem);
        observer.ShowMessage(result.message);
        return result;
    }

    const char separator = fs.Separator();
    const std::string& outputFolder =
        inputs.outputFolder.empty() ? inputs.projectDir : inputs.outputFolder;
    result.outputPath = JoinPath(outputFolder, inputs.projectName + "_qLp.php", separator);
    std::vector<std::string> temporaries;

    observer.SetCompileAvailable(false);
    try {
        stores.script.SetText(stores.scriptHeader);
        stores.fileList.clear();
        report(CompileStep::Searching, tr(texts::kLogSearching));
        Selection selection{inputs.projectDir, Exclusion(inputs.excludePatterns), inputs.order};
        std::set<std::string> visited;
        Collect(fs, inputs.projectDir, stores.fileList, visited, selection);
        report(CompileStep::Found,
               FillIn(tr(texts::kLogFound), std::to_string(stores.fileList.size())));
        if (!selection.exclusion.Empty()) {
            report(CompileStep::LeftOut,
                   FillIn(FillIn(tr(texts::kLogExcluded), std::to_string(selection.filesLeftOut)),
                          std::to_string(selection.foldersLeftOut)));
        }

        for (std::size_t index = 0; index < stores.fileList.size(); ++index) {
            const std::string& path = stores.fileList[index];
            observer.LetEventsThrough();
            const std::string relative = RelativeName(path, inputs.projectDir, separator);
            report(CompileStep::Encoding, tr(texts::kLogEncoding) + observer.ToDisplay(relative),
                   relative, index);
            const std::uint64_t length = EncodeToTemporary(fs, path, temporaries);
            report(CompileStep::Loading, tr(texts::kLogLoading) + observer.ToDisplay(relative),
                   relative, index);
            stores.content = fs.ReadAll(temporaries.back());
            // Whatever changed the temporary file meanwhile, only a whole encoding is packed.
            if (stores.content.size() != length) {
                throw FileError(FileError::Kind::CannotRead, temporaries.back());
            }
            stores.script.Append(kCrLf);
            stores.script.Append(FileEntryHead(relative));
            stores.script.Append(std::move(stores.content));
            stores.content.clear();
            stores.script.Append(kFileEntryTail);
        }

        stores.script.Append(kCrLf);
        stores.script.Append(ProjectNameLine(inputs.projectName));
        stores.script.Append(kCrLf);
        stores.script.Append(
            FirstFileLine(RelativeName(inputs.indexFile, inputs.projectDir, separator)));
        report(CompileStep::AddingCode, tr(texts::kLogAddingCode));
        stores.script.Append(kCrLf);
        stores.script.Append(stores.codeBlock);

        WriteScript(fs, stores.script, result.outputPath);
    } catch (const FileError& error) {
        result.message =
            ErrorBoxText(FillIn(tr(error.messageTemplate()), observer.ToDisplay(error.path())));
    } catch (const std::bad_alloc&) {
        result.message = ErrorBoxText(tr(texts::kNotEnoughMemory));
    }

    if (!result.message.empty()) {
        result.outcome = CompileOutcome::Failed;
        observer.ShowError(result.message);
        for (const std::string& temporary : temporaries)
            fs.Remove(temporary);
        observer.SetCompileAvailable(true);
        return result;
    }

    report(CompileStep::Deleting, tr(texts::kLogDeleting));
    for (const std::string& temporary : temporaries) {
        observer.LetEventsThrough();
        fs.Remove(temporary);
    }
    report(CompileStep::Done, tr(texts::kLogDone));
    observer.SetCompileAvailable(true);
    result.outcome = CompileOutcome::Written;
    return result;
}

}  // namespace quillpack::packaging
