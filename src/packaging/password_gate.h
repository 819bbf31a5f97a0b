#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The password an installer asks for: the packer keeps only a salted, slow hash of it in the
// installer, and the installer checks a typed password against that hash.
namespace quillpack::packaging {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest Sha256(std::string_view message);
Sha256Digest HmacSha256(std::string_view key, std::string_view message);
// PBKDF2 (RFC 8018) over HMAC-SHA-256, `length` bytes of derived key.
std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                             std::uint32_t iterations, std::size_t length);

// Rounds of the installer's hash. PHP 5.5 and later check it with hash_pbkdf2 in a few
// milliseconds; older PHP, which lacks it, loops over hash_hmac and takes well under a second,
// which a page request can afford.
inline constexpr std::uint32_t kGateIterations = 100000;
inline constexpr std::size_t kGateSaltBytes = 16;

struct PasswordGate {
    std::string salt;  // kGateSaltBytes random bytes
    std::uint32_t iterations = kGateIterations;
    Sha256Digest key{};  // PBKDF2 of the password's bytes (UTF-8) and the salt

    bool operator==(const PasswordGate&) const = default;
};

// The gate for a password and a salt drawn by the caller. The password's bytes are the
// installer page's: UTF-8, as its form sends them.
PasswordGate MakePasswordGate(std::string_view password, std::string salt,
                              std::uint32_t iterations = kGateIterations);

// The installer's line that holds the gate, just before its program:
//   $PROJ_GATE = 'pbkdf2-sha256 ROUNDS SALT KEY';   (SALT and KEY in lower-case hex)
std::string GateLine(const PasswordGate& gate);
inline constexpr std::string_view kGateLineStart = "$PROJ_GATE = '";
// The gate of a line of exactly that form; nullopt for anything else.
std::optional<PasswordGate> ParseGateLine(std::string_view line);

}  // namespace quillpack::packaging
