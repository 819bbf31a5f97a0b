/*
 * Keeps files as a map from full path to bytes and folders as a set of full paths, both guarded by
 * one mutex. Paths are plain keys: nothing normalises them, so two spellings of a place are two
 * entries. A source reads its own copy, while a sink goes back to the map on each write and so
 * must not outlive its file system. Put makes the folders a path needs; Create demands that the
 * parent folder is there already.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "packaging/file_error.h"
#include "packaging/file_system.h"

namespace quillpack::test {

// A file system held in memory: for the tests of what reads and writes files without the
// files' own properties counting. Folders come into being with the files below them; every
// call may come from any thread.
class MemoryFileSystem final : public packaging::FileSystem {
  public:
    explicit MemoryFileSystem(char separator = '/') : separator_(separator) {}

    // Writes a file, with the folders on its way.
    void Put(const std::string& path, std::string bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = std::move(bytes);
        // Walks up the path one separator at a time: "/p/sub/a.txt" adds "/p/sub", then "/p". It
        // stops at position 0, so "/" itself is not added, and cut - 1 cannot wrap round and start
        // the search from the end again.
        for (std::size_t cut = path.rfind(separator_); cut != std::string::npos && cut > 0;
             cut = path.rfind(separator_, cut - 1))
            folders_.insert(path.substr(0, cut));
    }
    void MakeFolder(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Adds this one folder only; its parents are not made.
        folders_.insert(path);
    }
    // The file's bytes; empty when there is none.
    std::string Bytes(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(path);
        return it == files_.end() ? std::string() : it->second;
    }
    // The paths of every file, in byte order.
    std::set<std::string> Files() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::set<std::string> paths;
        for (const auto& [path, bytes] : files_)
            paths.insert(path);
        return paths;
    }

    char Separator() const override { return separator_; }
    std::size_t MaxPathLength() const override { return 4095; }
    std::size_t MaxNameLength() const override { return 255; }
    bool ListFolder(const std::string& folder, std::vector<packaging::FolderEntry>& entries,
                    std::string* = nullptr) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!folders_.contains(folder))
            return false;
        // Reached only for a known folder: a failed listing leaves the caller's entries as they
        // were, and the reason is not filled in.
        entries.clear();
        // The closing separator keeps "/p" from matching "/p2/x"; a folder that already ends in
        // one, such as "/", gets no second.
        const std::string prefix =
            !folder.empty() && folder.back() == separator_ ? folder : folder + separator_;
        // Direct children only: below "/p", "/p/a.txt" matches, but "/p/sub/a.txt" has a separator
        // after the prefix and does not. The size test keeps "/" from being listed as its own
        // child.
        const auto child = [&](const std::string& path) {
            return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                   path.find(separator_, prefix.size()) == std::string::npos;
        };
        for (const std::string& path : folders_) {
            if (child(path))
                entries.push_back({path.substr(prefix.size()), packaging::kAttrDirectory});
        }
        for (const auto& [path, bytes] : files_) {
            if (child(path))
                // As Windows does, the listing tells each file's size.
                entries.push_back(
                    {path.substr(prefix.size()), packaging::kAttrArchive, false, bytes.size()});
        }
        return true;
    }
    void SetAttributes(const std::string&, std::uint32_t) override {}
    bool IsFile(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.contains(path);
    }
    bool IsFolder(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return folders_.contains(path);
    }
    // Takes no lock itself: both calls lock the mutex, which is not recursive. Another thread may
    // change the files between the two.
    bool Exists(const std::string& path) override { return IsFile(path) || IsFolder(path); }
    std::optional<std::string> FolderIdentity(const std::string& path) override {
        if (!IsFolder(path))
            return std::nullopt;
        // The path serves as the identity, so only equal spellings count as the same folder.
        return path;
    }
    std::unique_ptr<packaging::ByteSource> OpenRead(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(path);
        if (it == files_.end())
            throw packaging::FileError(packaging::FileError::Kind::CannotOpen, path);
        return std::make_unique<Source>(it->second);
    }
    std::unique_ptr<packaging::ByteSink> Create(const std::string& path,
                                                packaging::CreateMode mode) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t cut = path.rfind(separator_);
        // For "/a" the cut is 0 and the parent is "/", which must have been added with MakeFolder.
        // Without a separator the cut is npos, which the next test refuses.
        const std::string folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
        if (cut == std::string::npos || !folders_.contains(folder) || folders_.contains(path) ||
            (mode == packaging::CreateMode::Exclusive && files_.contains(path)))
            throw packaging::FileError(packaging::FileError::Kind::CannotCreate, path);
        // The file exists, empty, from here on, before the first Write; under Replace the earlier
        // bytes are gone at once.
        files_[path].clear();
        return std::make_unique<Sink>(*this, path);
    }
    packaging::TextBlock ReadAll(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(path);
        if (it == files_.end())
            throw packaging::FileError(packaging::FileError::Kind::CannotOpen, path);
        return packaging::TextBlock(it->second);
    }
    bool Remove(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.erase(path) > 0;
    }
    bool Rename(const std::string& from, const std::string& to, std::string* = nullptr) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(from);
        if (it == files_.end() || folders_.contains(to))
            return false;
        // The bytes are taken out before the entry is erased, so renaming a file to its own path
        // keeps them. An existing file at the target is replaced, and the target's parent folder
        // is not checked.
        std::string bytes = std::move(it->second);
        files_.erase(it);
        files_[to] = std::move(bytes);
        return true;
    }

  private:
    // Reads a copy taken when the file was opened.
    class Source final : public packaging::ByteSource {
      public:
        explicit Source(std::string bytes) : bytes_(std::move(bytes)) {}
        std::size_t Read(void* buffer, std::size_t n) override {
            // at_ never passes the size, so the subtraction cannot wrap; at the end taken is 0,
            // and so is the result.
            const std::size_t taken = std::min(n, bytes_.size() - at_);
            std::memcpy(buffer, bytes_.data() + at_, taken);
            at_ += taken;
            return taken;
        }
        std::optional<packaging::FileStamp> Stamp() override {
            // The second value is fixed at 0, so two stamps differ only when the sizes do.
            return packaging::FileStamp{bytes_.size(), 0};
        }

      private:
        std::string bytes_;
        std::size_t at_ = 0;
    };
    class Sink final : public packaging::ByteSink {
      public:
        Sink(MemoryFileSystem& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        void Write(const void* data, std::size_t n) override {
            // Locked for each write, not for the sink's life, so other calls can run between
            // writes and see the bytes so far. The entry is looked up by path each time: after a
            // Rename, a further write starts a new file at the old path.
            std::lock_guard<std::mutex> lock(owner_.mutex_);
            owner_.files_[path_].append(static_cast<const char*>(data), n);
        }
        void Close() override {}

      private:
        MemoryFileSystem& owner_;
        std::string path_;
    };

    const char separator_;
    // Mutable so that the const readers Bytes and Files can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::set<std::string> folders_;
};

}  // namespace quillpack::test
