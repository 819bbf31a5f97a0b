// Prints the memory the command line's warning gives for an installer, in MiB:
//   quillpack-memory-estimate ordinary|large|data-file SCRIPT_BYTES ENTRIES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "packaging/memory_estimate.h"

int main(int argc, char** argv) {
    using namespace quillpack::packaging;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ordinary|large|data-file SCRIPT_BYTES ENTRIES\n", argv[0]);
        return 2;
    }
    const std::string layout = argv[1];
    const ScriptLayoutKind kind = layout == "large"       ? ScriptLayoutKind::Large
                                  : layout == "data-file" ? ScriptLayoutKind::DataFile
                                                          : ScriptLayoutKind::Ordinary;
    const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t entries = std::strtoull(argv[3], nullptr, 10);
    std::printf("%llu\n", static_cast<unsigned long long>(
                              (EstimatedPhpNeed(bytes, entries, kind) + (1 << 20) - 1) >> 20));
    return 0;
}
