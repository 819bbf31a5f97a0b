#include "packaging/compressed_program.h"

#include <string_view>

#include "packaging/code_block_source.h"
#include "packaging/large_program.h"
#include "packaging/program_source.h"

namespace quillpack::packaging {

namespace {

using Lines = std::vector<std::string>;

// The programs' sources mark what a compressed installer holds in place of what the others do.
Lines Compressed(std::string_view source, Protection protection, AfterInstall after) {
    return AssembledProgramLines(source, {protection, true}, after);
}

}  // namespace

const std::vector<std::string>& CompressedCodeBlockLines(AfterInstall after,
                                                         Protection protection) {
    using enum AfterInstall;
    using enum Protection;
    static const Lines open[2] = {Compressed(kCodeBlockSource, None, DeleteInstaller),
                                  Compressed(kCodeBlockSource, None, KeepInstaller)};
    static const Lines gated[2] = {Compressed(kCodeBlockSource, Password, DeleteInstaller),
                                   Compressed(kCodeBlockSource, Password, KeepInstaller)};
    const Lines* programs = protection == Password ? gated : open;
    return programs[after == KeepInstaller ? 1 : 0];
}

const std::vector<std::string>& CompressedLargeProgramLines(Protection protection) {
    // One program whatever the installer does afterwards, as the uncompressed one.
    static const Lines open =
        Compressed(kLargeProgramSource, Protection::None, AfterInstall::DeleteInstaller);
    static const Lines gated =
        Compressed(kLargeProgramSource, Protection::Password, AfterInstall::DeleteInstaller);
    return protection == Protection::Password ? gated : open;
}

bool IsCompressedProgramLine(std::string_view line) {
    // The inflater's entry point, which both compressed programs hold.
    constexpr std::string_view kMark = "function InflateBytes($data, $size) {";
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        line.remove_suffix(2);
    return line == kMark;
}

}  // namespace quillpack::packaging
