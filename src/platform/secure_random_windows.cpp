#include "platform/secure_random.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <stdexcept>

namespace quillpack::platform {

// mingw-w64's std::random_device may fall back to a generator that is not for keys; the
// system's own source is.
std::string SecureRandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0 &&
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw std::runtime_error("the system gives no random bytes");
    return bytes;
}

}  // namespace quillpack::platform
