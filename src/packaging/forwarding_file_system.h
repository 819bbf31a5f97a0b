/*
 * Lets a layer be put over a file system by overriding just the calls it cares about. The first
 * class hands calls to the wrapped system but leaves CreateScratch(), StampOf() and
 * PrepareScratchJobs() to the defaults of FileSystem, whose work goes through this layer's own
 * virtual calls. The second class hands those three on as well, so the wrapped system does the
 * work itself and this layer's Create(), OpenRead() or ReadAll() need not be called for it.
 */
#pragma once

#include "packaging/file_system.h"

namespace quillpack::packaging {

// Passes every call to another file system; a subclass overrides what it adds or changes.
class ForwardingFileSystem : public FileSystem {
  public:
    // Keeps a reference and owns nothing: the wrapped system must outlive this layer.
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
    char Separator() const override { return inner_.Separator(); }
    std::size_t MaxPathLength() const override { return inner_.MaxPathLength(); }
    std::size_t MaxNameLength() const override { return inner_.MaxNameLength(); }
    bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                    std::string* reason = nullptr) override {
        return inner_.ListFolder(folder, entries, reason);
    }
    void SetAttributes(const std::string& path, std::uint32_t attributes) override {
        inner_.SetAttributes(path, attributes);
    }
    bool IsFile(const std::string& path) override { return inner_.IsFile(path); }
    bool IsFolder(const std::string& path) override { return inner_.IsFolder(path); }
    bool Exists(const std::string& path) override { return inner_.Exists(path); }
    std::optional<std::string> FolderIdentity(const std::string& path) override {
        return inner_.FolderIdentity(path);
    }
    std::optional<std::string> LinkText(const std::string& path) override {
        return inner_.LinkText(path);
    }
    std::optional<std::string> RealPath(const std::string& path) override {
        return inner_.RealPath(path);
    }
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override {
        return inner_.OpenRead(path);
    }
    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        return inner_.Create(path, mode);
    }
    TextBlock ReadAll(const std::string& path) override { return inner_.ReadAll(path); }
    // The anchor is set in the wrapped system, so it holds for whoever else uses that system too.
    bool AnchorAt(const std::string& folder) override { return inner_.AnchorAt(folder); }
    bool Remove(const std::string& path) override { return inner_.Remove(path); }
    bool Rename(const std::string& from, const std::string& to,
                std::string* reason = nullptr) override {
        return inner_.Rename(from, to, reason);
    }

  protected:
    FileSystem& inner_;
};

// Forwards the fast paths too, which the defaults above would replace by their plain forms:
// for a layer that only watches what is read.
class WatchingFileSystem : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // The ScratchFile comes straight from the wrapped system; its writing and reading back do not
    // pass through overrides of Create() and ReadAll() here.
    std::unique_ptr<ScratchFile> CreateScratch(const std::string& path, CreateMode mode) override {
        return inner_.CreateScratch(path, mode);
    }
    std::optional<FileStamp> StampOf(const std::string& path) override {
        return inner_.StampOf(path);
    }
    // Sources opened for these jobs do not pass through OpenRead() of this layer, so a subclass
    // that must see them has to override this call and look at the jobs.
    bool PrepareScratchJobs(ScratchJob* jobs, std::size_t count, std::size_t largest,
                            SmallEncoder encode,
                            std::uint64_t (*textRoom)(std::uint64_t n)) override {
        return inner_.PrepareScratchJobs(jobs, count, largest, encode, textRoom);
    }
};

}  // namespace quillpack::packaging
