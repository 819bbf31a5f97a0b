#pragma once

// The command line's exit statuses, the same for packing, --list and --verify.
namespace quillpack::cli {

// The installer was written; or it is sound and, with a folder, agrees with it.
inline constexpr int kExitSuccess = 0;
// A file could not be read or written; or the installer and the folder differ.
inline constexpr int kExitFailure = 1;
// Bad input or usage, with nothing written; or an installer damaged or not one of ours.
inline constexpr int kExitBadInput = 2;

}  // namespace quillpack::cli
