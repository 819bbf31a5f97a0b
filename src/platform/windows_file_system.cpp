#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "packaging/file_error.h"
#include "platform/native_file_system.h"
#include "platform/system_texts.h"
#include "platform/text_encoding.h"

namespace quillpack::platform {

using namespace packaging;

namespace {

constexpr DWORD kInvalidAttributes = INVALID_FILE_ATTRIBUTES;
// ReadFile and WriteFile take 32-bit counts; larger requests go in pieces.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// Sole owner of a system handle. A moved-from or released object holds INVALID_HANDLE_VALUE, so
// its destructor does nothing and the handle is closed once.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (valid())
            ::CloseHandle(handle_);
    }
    // Win32 calls differ in what they return on failure: CreateFileW gives INVALID_HANDLE_VALUE,
    // others give null. Both count as no handle.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    // Closes now and reports whether the system accepted it.
    bool Close() {
        // Released before closing, so the destructor cannot close the same handle again even when
        // CloseHandle fails. A second Close finds nothing to do and returns true.
        HANDLE handle = Release();
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
    }

  private:
    HANDLE handle_;
};

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(SystemPath(path).c_str());
}

// Others may read the file while it is open, but nobody may write it. Anything but a disk
// file (a console, a pipe) is refused before a byte is read.
Handle OpenSharedForRead(const std::string& path) {
    Handle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throw SystemFileError(FileError::Kind::CannotOpen, path);
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        throw FileError(FileError::Kind::CannotOpen, path);
    return file;
}

std::size_t ReadFully(HANDLE file, char* buffer, std::size_t n, const std::string& path) {
    std::size_t done = 0;
    while (done < n) {
        const DWORD ask = static_cast<DWORD>(std::min(n - done, kMaxChunk));
        DWORD got = 0;
        if (!::ReadFile(file, buffer + done, ask, &got, nullptr))
            throw SystemFileError(FileError::Kind::CannotRead, path);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

class HandleSource final : public ByteSource {
  public:
    HandleSource(Handle&& file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {}
    std::size_t Read(void* buffer, std::size_t n) override {
        return ReadFully(file_.get(), static_cast<char*>(buffer), n, path_);
    }
    std::optional<FileStamp> Stamp() override {
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(file_.get(), &info))
            return std::nullopt;
        // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
        // The time stays in raw 100-nanosecond ticks, finer than the whole seconds that Meta
        // gives.
        const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
        return FileStamp{wide(info.nFileSizeHigh, info.nFileSizeLow),
                         static_cast<std::int64_t>(wide(info.ftLastWriteTime.dwHighDateTime,
                                                        info.ftLastWriteTime.dwLowDateTime))};
    }
    // A read-only file as 0444, any other as 0644: Windows keeps no execute bits.
    std::optional<FileMeta> Meta() override {
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(file_.get(), &info))
            return std::nullopt;
        const std::uint64_t ticks = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                    info.ftLastWriteTime.dwLowDateTime;
        constexpr std::uint64_t kTicksTo1970 = 116444736000000000ull;
        // File times count 100-nanosecond ticks from 1601. A time 25,000,000 ticks past the 1970
        // mark gives 2 seconds, the fraction dropped; an earlier one gives 0, because the unsigned
        // subtraction would wrap.
        const std::int64_t seconds =
            ticks < kTicksTo1970 ? 0 : static_cast<std::int64_t>((ticks - kTicksTo1970) / 10000000);
        const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        return FileMeta{readOnly ? 0444u : 0644u, seconds};
    }

  private:
    Handle file_;
    std::string path_;
};

class HandleSink final : public ByteSink {
  public:
    HandleSink(Handle&& file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    void Write(const void* data, std::size_t n) override {
        const char* bytes = static_cast<const char*>(data);
        while (n > 0) {
            const DWORD ask = static_cast<DWORD>(std::min(n, kMaxChunk));
            DWORD put = 0;
            // A disk file stores all it is given or fails; fewer bytes mean a full disk.
            if (!::WriteFile(file_.get(), bytes, ask, &put, nullptr))
                throw SystemFileError(FileError::Kind::CannotWrite, path_);
            if (put != ask) {
                throw FileError::WithReason(FileError::Kind::CannotWrite, path_,
                                            SystemReason(ERROR_DISK_FULL));
            }
            bytes += put;
            n -= put;
        }
    }
    void Close() override {
        if (!file_.Close())
            throw SystemFileError(FileError::Kind::CannotWrite, path_);
    }

  private:
    Handle file_;
    std::string path_;
};

// The access a new file of a run has: the current user alone, with full access, nothing
// inherited from the folder. A project folder is often one a web server serves, and each file a
// run makes holds project source in Base64 until it is complete.
class OwnerOnlyAccess {
  public:
    OwnerOnlyAccess() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            error_ = ::GetLastError();
            return;
        }
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_ = std::make_unique<unsigned char[]>(size);
        const bool read =
            size != 0 && ::GetTokenInformation(token, TokenUser, user_.get(), size, &size);
        error_ = read ? ERROR_SUCCESS : ::GetLastError();
        ::CloseHandle(token);
        if (!read)
            return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid;
        const DWORD aclSize =
            sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid);
        acl_ = std::make_unique<unsigned char[]>(aclSize);
        PACL acl = reinterpret_cast<PACL>(acl_.get());
        if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !::AddAccessAllowedAceEx(acl, ACL_REVISION, 0, FILE_ALL_ACCESS, sid) ||
            !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
            error_ = ::GetLastError();
            return;
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    OwnerOnlyAccess(const OwnerOnlyAccess&) = delete;
    OwnerOnlyAccess& operator=(const OwnerOnlyAccess&) = delete;

    // Null where the user's identity could not be had; Error() then tells why.
    SECURITY_ATTRIBUTES* Attributes() { return error_ == ERROR_SUCCESS ? &attributes_ : nullptr; }
    DWORD Error() const { return error_; }

  private:
    DWORD error_ = ERROR_SUCCESS;
    std::unique_ptr<unsigned char[]> user_;
    std::unique_ptr<unsigned char[]> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// Made once, then only read, from any thread.
OwnerOnlyAccess& OwnerOnly() {
    static OwnerOnlyAccess access;
    return access;
}

// The pattern that lists every entry of a folder; a drive root already ends with "\".
std::string ListingPattern(const std::string& folder) {
    std::string pattern = folder;
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/'))
        pattern += '\\';
    // "*.*" matches names without a dot as well. "C:\data" becomes "C:\data\*.*" and "C:\" becomes
    // "C:\*.*".
    pattern += "*.*";
    return pattern;
}

}  // namespace

std::size_t NativeFileSystem::MaxPathLength() const {
    return kMaxWidePathLength;
}

std::size_t NativeFileSystem::MaxNameLength() const {
    // 255 UTF-16 units; a UTF-8 name has at least as many bytes, so none passes that is too long.
    return 255;
}

bool NativeFileSystem::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                                  std::string* reason) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(SystemPath(ListingPattern(folder)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty drive root has no "." or "..": nothing matches, yet the folder was listed.
        const DWORD error = ::GetLastError();
        const DWORD attributes = Attributes(folder);
        return (error == ERROR_FILE_NOT_FOUND && attributes != kInvalidAttributes &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ||
               FailedWith(error, reason);
    }
    do {
        FolderEntry entry{Utf8FromWide(found.cFileName), found.dwFileAttributes};
        // A link's size is its own, not its target's.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            0)
            entry.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    // A listing cut short is no listing.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES || FailedWith(error, reason);
}

void NativeFileSystem::SetAttributes(const std::string& path, std::uint32_t attributes) {
    ::SetFileAttributesW(SystemPath(path).c_str(), attributes);
}

bool NativeFileSystem::IsFile(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != kInvalidAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool NativeFileSystem::IsFolder(const std::string& path) {
    const DWORD attributes = Attributes(path);
    // The invalid value has all bits set, the directory bit included, so without the first test a
    // missing path would pass for a folder.
    return attributes != kInvalidAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool NativeFileSystem::Exists(const std::string& path) {
    return Attributes(path) != kInvalidAttributes;
}

std::optional<std::string> NativeFileSystem::FolderIdentity(const std::string& path) {
    // Folders open only with backup semantics; reading attributes needs no further access.
    Handle folder(::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid())
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(folder.get(), &info))
        return std::nullopt;
    // Volume serial number and file index together name the folder itself, so two spellings of its
    // path give the same text. Halves of 1 and 5 make the index 4294967301.
    const std::uint64_t index =
        (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow};
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(index);
}

std::unique_ptr<ByteSource> NativeFileSystem::OpenRead(const std::string& path) {
    return std::make_unique<HandleSource>(OpenSharedForRead(path), path);
}

std::unique_ptr<ByteSink> NativeFileSystem::Create(const std::string& path, CreateMode mode) {
    OwnerOnlyAccess& access = OwnerOnly();
    SECURITY_ATTRIBUTES* attributes = access.Attributes();
    if (attributes == nullptr) {
        throw FileError::WithReason(FileError::Kind::CannotCreate, path,
                                    SystemReason(access.Error()));
    }
    const bool replace = mode == CreateMode::Replace;
    // A replaced file keeps its own access: it is given the owner's alone through its handle.
    Handle file(::CreateFileW(
        SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | (replace ? WRITE_DAC : 0), 0,
        attributes, replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throw SystemFileError(FileError::Kind::CannotCreate, path);
    const bool existed = replace && ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        throw FileError(FileError::Kind::CannotCreate, path);
    if (existed && !::SetKernelObjectSecurity(file.get(), DACL_SECURITY_INFORMATION,
                                              attributes->lpSecurityDescriptor))
        throw SystemFileError(FileError::Kind::CannotCreate, path);
    return std::make_unique<HandleSink>(std::move(file), path);
}

TextBlock NativeFileSystem::ReadAll(const std::string& path) {
    Handle file = OpenSharedForRead(path);
    LARGE_INTEGER size;
    // A failed size query counts as 0: the first read then asks for one byte, and the loop below
    // collects the rest.
    const std::size_t expected =
        ::GetFileSizeEx(file.get(), &size) ? static_cast<std::size_t>(size.QuadPart) : 0;
    TextBlock text = TextBlock::WithCapacity(expected + 1);
    // One byte more than expected tells whether the file grew since its size was taken.
    const std::size_t got = ReadFully(file.get(), text.data(), expected + 1, path);
    text.resize(got);
    // With 10 bytes expected, 11 are asked for. Getting 10 or fewer proves the end was reached,
    // even if the file is shorter than its size said; getting 11 means more may follow.
    if (got <= expected)
        return text;
    for (;;) {
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        const std::size_t at = text.size();
        text.resize(at + kChunk);
        const std::size_t more = ReadFully(file.get(), text.data() + at, kChunk, path);
        // The block was grown by a full chunk to give ReadFully room; this cuts it back to the
        // bytes that arrived, so no filler stays at the end.
        text.resize(at + more);
        if (more < kChunk)
            break;
    }
    return text;
}

bool NativeFileSystem::Remove(const std::string& path) {
    return ::DeleteFileW(SystemPath(path).c_str()) != 0;
}

bool NativeFileSystem::Rename(const std::string& from, const std::string& to, std::string* reason) {
    // The finished file takes the access any new file of the folder gets: no entry of its own,
    // the folder's inherited ones. Where the system keeps no access lists (FAT) the call
    // fails and nothing was private; elsewhere a failure leaves the file its owner's alone.
    ACL none{};
    std::wstring source = SystemPath(from);
    if (::InitializeAcl(&none, sizeof none, ACL_REVISION)) {
        ::SetNamedSecurityInfoW(source.data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, &none, nullptr);
    }
    return ::MoveFileExW(source.c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ||
           FailedWith(::GetLastError(), reason);
}

NativeFileSystem::~NativeFileSystem() {
    // An empty folder name only lets go of the held handle.
    AnchorAt(std::string());
}

bool NativeFileSystem::AnchorAt(const std::string& folder) {
    if (anchor_ != nullptr)
        ::CloseHandle(static_cast<HANDLE>(anchor_));
    anchor_ = nullptr;
    if (folder.empty())
        return true;
    Handle held(::CreateFileW(SystemPath(folder).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!held.valid())
        return false;
    anchor_ = held.Release();
    return true;
}

}  // namespace quillpack::platform
