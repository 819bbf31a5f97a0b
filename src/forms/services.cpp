#include "forms/services.h"

#include "platform/native_file_system.h"

namespace quillpack::forms {

packaging::FileSystem& NativeFiles() {
    static platform::NativeFileSystem files;
    return files;
}

Clock SteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace quillpack::forms
