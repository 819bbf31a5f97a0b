#pragma once

#include <cstddef>
#include <string>

namespace quillpack::platform {

// `count` bytes from the system's cryptographic random source: getrandom() on Linux,
// BCryptGenRandom on Windows. Throws std::runtime_error where the system gives none.
std::string SecureRandomBytes(std::size_t count);

}  // namespace quillpack::platform
