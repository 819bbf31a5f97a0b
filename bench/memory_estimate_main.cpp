// Prints the memory the command line's warning gives for an installer, in MiB:
//   quillpack-memory-estimate ordinary|large|data-file SCRIPT_BYTES ENTRIES [LARGEST_DEFLATED]
//                             [no-opcache]
// LARGEST_DEFLATED: the size of the largest file a compressed installer inflates (0: none).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "packaging/memory_estimate.h"

int main(int argc, char** argv) {
    using namespace quillpack::packaging;
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr,
                     "usage: %s ordinary|large|data-file SCRIPT_BYTES ENTRIES [LARGEST_DEFLATED] "
                     "[no-opcache]\n",
                     argv[0]);
        return 2;
    }
    const std::string layout = argv[1];
    // Any word other than large and data-file selects Ordinary.
    const ScriptLayoutKind kind = layout == "large"       ? ScriptLayoutKind::Large
                                  : layout == "data-file" ? ScriptLayoutKind::DataFile
                                                          : ScriptLayoutKind::Ordinary;
    const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t entries = std::strtoull(argv[3], nullptr, 10);
    std::uint64_t largest = 0;
    bool withoutOpcache = false;
    // The optional arguments may come in either order, since each is told by its text: the two
    // opcache words are matched first, and whatever else is given is read as a size, with 0 for
    // text that is no number. no-opcache takes effect for the ordinary layout alone; with the
    // other two it is accepted and changes nothing.
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "no-opcache")
            withoutOpcache = kind == ScriptLayoutKind::Ordinary;
        else if (std::string(argv[i]) != "opcache")
            largest = std::strtoull(argv[i], nullptr, 10);
    }
    const std::uint64_t need = withoutOpcache
                                   ? EstimatedPhpPeakBytesWithoutOpcache(bytes, entries, largest)
                                   : EstimatedPhpNeed(bytes, entries, kind, largest);
    // Rounds up to whole MiB, so that a part of one counts in full: 1,048,576 bytes print 1 and
    // 1,048,577 print 2.
    std::printf("%llu\n", static_cast<unsigned long long>((need + (1 << 20) - 1) >> 20));
    return 0;
}
