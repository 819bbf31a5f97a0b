#include "file_error.h"

#include "fill_in.h"

namespace quillpack {

FileError::FileError(Kind kind, std::string path)
    : std::runtime_error(FillIn(Template(kind), path)), kind_(kind), path_(std::move(path)) {}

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
