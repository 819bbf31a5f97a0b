#pragma once

#include <stdexcept>
#include <string>

namespace quillpack::packaging {

// A file-system failure that stops a run. The message is kept as its English template with
// "%s" standing for the path, so the front end can translate it before filling the path in.
class FileError : public std::runtime_error {
  public:
    enum class Kind {
        CannotOpen,
        CannotCreate,
        CannotRead,
        CannotWrite,
        CannotOpenFolder,
        Changed,       // the file changed while it was read
        PathTooLong,   // longer than the system accepts
        BrokenLink,    // a symbolic link that leads to nothing; target() is its text
        ReservedName,  // a project file under a name the installer takes for its own files
    };

    FileError(Kind kind, std::string path, std::string target = {});

    // The same failure with the system's reason for it ("Permission denied"), which the
    // command line shows beside the message; the window's boxes show the message alone.
    static FileError WithReason(Kind kind, std::string path, std::string reason);
    // This failure as another kind or path, keeping its reason.
    FileError As(Kind kind, std::string path) const;

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }
    // Empty where the system gave none.
    const std::string& reason() const { return reason_; }
    // "Cannot open file %s" and its siblings.
    const char* messageTemplate() const { return Template(kind_); }

    static const char* Template(Kind kind);

  private:
    Kind kind_;
    std::string path_;
    std::string target_;
    std::string reason_;
};

// The error box's text: a full stop is added when the last character sorts after ".".
std::string ErrorBoxText(std::string message);

}  // namespace quillpack::packaging
