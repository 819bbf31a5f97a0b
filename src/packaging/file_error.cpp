/*
 * Builds the messages of file failures and carries kind, path, target and reason along with them.
 * The text given to std::runtime_error is the English template already filled in, while the
 * separate fields let a caller fill in a translated template later.
 */
#include "packaging/file_error.h"

#include "packaging/fill_in.h"
#include "packaging/run_texts.h"

namespace quillpack::packaging {

// The base class is initialised first, so the message is made from path and target before they are
// moved into the members.
FileError::FileError(Kind kind, std::string path, std::string target)
    : std::runtime_error(FillInBoth(Template(kind), path, target)),
      kind_(kind),
      path_(std::move(path)),
      target_(std::move(target)) {}

FileError FileError::WithReason(Kind kind, std::string path, std::string reason) {
    FileError error(kind, std::move(path));
    error.reason_ = std::move(reason);
    return error;
}

// The target goes through the constructor because the message may need it; the reason is copied
// afterwards, as what() does not hold it.
FileError FileError::As(Kind kind, std::string path) const {
    FileError error(kind, std::move(path), target_);
    error.reason_ = reason_;
    return error;
}

const char* FileError::Template(Kind kind) {
    switch (kind) {
        case Kind::CannotOpen:
            return texts::kCannotOpenFile;
        case Kind::CannotCreate:
            return texts::kCannotCreateFile;
        case Kind::CannotRead:
            return texts::kCannotReadFile;
        case Kind::CannotWrite:
            return texts::kCannotWriteFile;
        case Kind::CannotOpenFolder:
            return texts::kCannotOpenFolder;
        case Kind::Changed:
            return texts::kFileChanged;
        case Kind::PathTooLong:
            return texts::kPathTooLong;
        case Kind::BrokenLink:
            return texts::kBrokenLink;
        case Kind::ReservedName:
            return texts::kReservedName;
    }
    return "%s";
}

std::string ErrorBoxText(std::string message) {
    // Compared as unsigned, so a last byte of 0x80 or more counts as above "." and gets a stop;
    // "!" (33) and "." itself (46) get none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

}  // namespace quillpack::packaging
