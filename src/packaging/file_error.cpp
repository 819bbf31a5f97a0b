#include "file_error.h"

namespace quillpack {

namespace {
std::string Fill(const char* templ, const std::string& path) {
    std::string text = templ;
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}
}  // namespace

FileError::FileError(Kind kind, std::string path)
    : std::runtime_error(Fill(Template(kind), path)), kind_(kind), path_(std::move(path)) {}

const char* FileError::Template(Kind kind) {
    switch (kind) {
        case Kind::CannotOpen:
            return "Cannot open file %s";
        case Kind::CannotCreate:
            return "Cannot create file %s";
        case Kind::CannotRead:
            return "Cannot read file %s";
        case Kind::CannotWrite:
            return "Cannot write file %s";
    }
    return "%s";
}

}  // namespace quillpack
