#pragma once

#include <atomic>

#include "packaging/file_system.h"

namespace quillpack::platform {

// The operating system's file system: POSIX calls, or the wide Win32 calls on Windows, with
// paths in UTF-8 either way.
class NativeFileSystem final : public packaging::FileSystem {
  public:
#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif
    char Separator() const override {
        return kSeparator;
    }
    std::size_t MaxPathLength() const override;
    std::size_t MaxNameLength() const override;
    bool ListFolder(const std::string& folder, std::vector<packaging::FolderEntry>& entries,
                    std::string* reason = nullptr) override;
    void SetAttributes(const std::string& path, std::uint32_t attributes) override;
    bool IsFile(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool Exists(const std::string& path) override;
    std::optional<std::string> FolderIdentity(const std::string& path) override;
#ifndef _WIN32
    std::optional<std::string> LinkText(const std::string& path) override;
    std::optional<std::string> RealPath(const std::string& path) override;
#endif
    std::unique_ptr<packaging::ByteSource> OpenRead(const std::string& path) override;
    std::unique_ptr<packaging::ByteSink> Create(const std::string& path,
                                                packaging::CreateMode mode) override;
    packaging::TextBlock ReadAll(const std::string& path) override;
#ifndef _WIN32
    std::unique_ptr<packaging::ScratchFile> CreateScratch(const std::string& path,
                                                          packaging::CreateMode mode) override;
    std::optional<packaging::FileStamp> StampOf(const std::string& path) override;
#endif
    bool Remove(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to,
                std::string* reason = nullptr) override;
    NativeFileSystem() = default;
    NativeFileSystem(const NativeFileSystem&) = delete;
    NativeFileSystem& operator=(const NativeFileSystem&) = delete;
    ~NativeFileSystem() override;
    // POSIX: the paths below the folder go through its open descriptor. Windows: the folder is
    // held open without sharing its deletion, so that nobody renames or moves it meanwhile.
    bool AnchorAt(const std::string& folder) override;
#ifndef _WIN32
    // How small files are prepared: one at a time (the default, measured as fast), or many
    // at once through io_uring where the kernel offers it (QUILLPACK_IO_URING=1 asks for it).
    // RefusedRing takes the kernel's refusal as given, as in a container that blocks io_uring.
    enum class Batching{Off, Ring, RefusedRing};
    void SetBatching(Batching batching);
    bool PrepareScratchJobs(packaging::ScratchJob* jobs, std::size_t count, std::size_t largest,
                            packaging::SmallEncoder encode,
                            std::uint64_t (*textRoom)(std::uint64_t n)) override;
    // How many files PrepareScratchJobs() has prepared.
    std::size_t BatchedFiles() const;
    // Whether a long file's pages are made ahead of its writer: where CPUs stand idle while it
    // is written (the default), or always (where the system can; for tests of that road).
    enum class WorkAhead{WhereCpusIdle, Always};
    void SetWorkAhead(WorkAhead workAhead) {
        workAhead_ = workAhead;
    }
#endif

  private:
#ifndef _WIN32
    friend class BatchPass;

    // What the *at calls take for a path: the anchored folder's descriptor and the rest of
    // the path, or the whole path.
    struct At {
        int fd;
        const char* name;
    };
    At Locate(const std::string& path) const;

    int anchorFd_ = -1;
    std::string anchorFolder_;  // as given
    std::string anchorPrefix_;  // with the separator behind it
    Batching batching_ = DefaultBatching();
    WorkAhead workAhead_ = WorkAhead::WhereCpusIdle;
    static Batching DefaultBatching();
    std::atomic<std::size_t> batchedFiles_{0};
#else
    void* anchor_ = nullptr;  // the folder's handle
#endif
};

}  // namespace quillpack::platform
