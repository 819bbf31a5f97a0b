/*
 * Fills a string from getrandom, looping because one call may give fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "platform/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace quillpack::platform {

std::string SecureRandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = getrandom(bytes.data() + done, count - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("the system gives no random bytes");
        // After 256 of 300 bytes, the next call asks for 44 at offset 256.
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace quillpack::platform
