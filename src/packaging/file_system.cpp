/*
 * Supplies the parts of FileSystem that can be built from its Create(), ReadAll() and OpenRead(),
 * and empty answers for link texts and real paths.
 */
#include "packaging/file_system.h"

#include "packaging/file_error.h"

namespace quillpack::packaging {

namespace {

// Writes through Create() and reads back through ReadAll().
class NamedScratchFile final : public ScratchFile {
  public:
    NamedScratchFile(FileSystem& fs, std::string path, std::unique_ptr<ByteSink> sink)
        : fs_(fs), path_(std::move(path)), sink_(std::move(sink)) {}
    void Write(const void* data, std::size_t n) override { sink_->Write(data, n); }
    void Close() override { sink_->Close(); }
    TextBlock ReadBack() override {
        // The sink is destroyed before its file is read, so no Write() or Close() may follow.
        sink_.reset();
        return fs_.ReadAll(path_);
    }

  private:
    // Held by reference, so the file system must outlive the scratch file.
    FileSystem& fs_;
    std::string path_;
    std::unique_ptr<ByteSink> sink_;
};

}  // namespace

std::unique_ptr<ScratchFile> FileSystem::CreateScratch(const std::string& path, CreateMode mode) {
    return std::make_unique<NamedScratchFile>(*this, path, Create(path, mode));
}

std::optional<std::string> FileSystem::LinkText(const std::string&) {
    return std::nullopt;
}

std::optional<std::string> FileSystem::RealPath(const std::string&) {
    return std::nullopt;
}

// A FileError becomes an empty result; other exceptions pass through.
std::optional<FileStamp> FileSystem::StampOf(const std::string& path) {
    try {
        return OpenRead(path)->Stamp();
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace quillpack::packaging
