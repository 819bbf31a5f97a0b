#include "packaging/password_gate.h"

#include <algorithm>
#include <cstring>

namespace quillpack::packaging {

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t Rotate(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// SHA-256 (FIPS 180-4) fed in pieces.
class Sha256State {
  public:
    Sha256State() { std::memcpy(state_, kInitialState, sizeof state_); }

    void Update(const unsigned char* data, std::size_t n) {
        length_ += n;
        while (n > 0) {
            const std::size_t take = std::min(n, sizeof block_ - filled_);
            std::memcpy(block_ + filled_, data, take);
            filled_ += take;
            data += take;
            n -= take;
            if (filled_ == sizeof block_) {
                Compress();
                filled_ = 0;
            }
        }
    }
    void Update(std::string_view text) {
        Update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }

    Sha256Digest Finish() {
        const std::uint64_t bits = length_ * 8;
        const unsigned char one = 0x80;
        Update(&one, 1);
        const unsigned char zero = 0;
        while (filled_ != 56)
            Update(&zero, 1);
        unsigned char tail[8];
        for (int i = 0; i < 8; ++i)
            tail[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        Update(tail, 8);
        Sha256Digest digest;
        for (int i = 0; i < 8; ++i) {
            for (int k = 0; k < 4; ++k)
                digest[4 * i + k] = static_cast<unsigned char>(state_[i] >> (24 - 8 * k));
        }
        return digest;
    }

  private:
    void Compress() {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] = std::uint32_t{block_[4 * i]} << 24 | std::uint32_t{block_[4 * i + 1]} << 16 |
                   std::uint32_t{block_[4 * i + 2]} << 8 | std::uint32_t{block_[4 * i + 3]};
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
            const std::uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
        state_[4] += e;
        state_[5] += f;
        state_[6] += g;
        state_[7] += h;
    }

    std::uint32_t state_[8];
    unsigned char block_[64];
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0;
};

std::string_view AsText(const Sha256Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

// HMAC with its two padded keys hashed once: PBKDF2 then costs two compressions a round.
class Hmac {
  public:
    explicit Hmac(std::string_view key) {
        unsigned char padded[64] = {};
        if (key.size() > sizeof padded) {
            const Sha256Digest hashed = Sha256(key);
            std::memcpy(padded, hashed.data(), hashed.size());
        } else {
            std::memcpy(padded, key.data(), key.size());
        }
        unsigned char pad[64];
        for (std::size_t i = 0; i < sizeof pad; ++i)
            pad[i] = padded[i] ^ 0x36;
        inner_.Update(pad, sizeof pad);
        for (std::size_t i = 0; i < sizeof pad; ++i)
            pad[i] = padded[i] ^ 0x5c;
        outer_.Update(pad, sizeof pad);
    }

    Sha256Digest Of(std::string_view message) const {
        Sha256State inner = inner_;
        inner.Update(message);
        Sha256State outer = outer_;
        outer.Update(AsText(inner.Finish()));
        return outer.Finish();
    }

  private:
    Sha256State inner_;
    Sha256State outer_;
};

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// Lower-case hex of exactly `bytes` bytes.
std::optional<std::string> FromHex(std::string_view hex, std::size_t bytes) {
    if (hex.size() != 2 * bytes)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (const char c : hex.substr(i, 2)) {
            value *= 16;
            if (c >= '0' && c <= '9')
                value += c - '0';
            else if (c >= 'a' && c <= 'f')
                value += c - 'a' + 10;
            else
                return std::nullopt;
        }
        out += static_cast<char>(value);
    }
    return out;
}

constexpr std::string_view kGateKind = "pbkdf2-sha256";

}  // namespace

Sha256Digest Sha256(std::string_view message) {
    Sha256State state;
    state.Update(message);
    return state.Finish();
}

Sha256Digest HmacSha256(std::string_view key, std::string_view message) {
    return Hmac(key).Of(message);
}

std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt,
                             std::uint32_t iterations, std::size_t length) {
    const Hmac hmac(password);
    std::string derived;
    for (std::uint32_t block = 1; derived.size() < length; ++block) {
        std::string first(salt);
        for (int shift = 24; shift >= 0; shift -= 8)
            first += static_cast<char>((block >> shift) & 0xff);
        Sha256Digest u = hmac.Of(first);
        Sha256Digest t = u;
        for (std::uint32_t i = 1; i < iterations; ++i) {
            u = hmac.Of(AsText(u));
            for (std::size_t k = 0; k < t.size(); ++k)
                t[k] ^= u[k];
        }
        derived.append(AsText(t).substr(0, std::min(t.size(), length - derived.size())));
    }
    return derived;
}

PasswordGate MakePasswordGate(std::string_view password, std::string salt,
                              std::uint32_t iterations) {
    PasswordGate gate;
    const std::string key = Pbkdf2HmacSha256(password, salt, iterations, gate.key.size());
    std::memcpy(gate.key.data(), key.data(), key.size());
    gate.salt = std::move(salt);
    gate.iterations = iterations;
    return gate;
}

std::string GateLine(const PasswordGate& gate) {
    return std::string(kGateLineStart) + std::string(kGateKind) + " " +
           std::to_string(gate.iterations) + " " + Hex(gate.salt) + " " + Hex(AsText(gate.key)) +
           "';";
}

std::optional<PasswordGate> ParseGateLine(std::string_view line) {
    if (line.rfind(kGateLineStart, 0) != 0 || line.size() < kGateLineStart.size() + 2 ||
        line.substr(line.size() - 2) != "';")
        return std::nullopt;
    std::string_view rest =
        line.substr(kGateLineStart.size(), line.size() - kGateLineStart.size() - 2);
    std::string_view parts[4];
    for (int i = 0; i < 4; ++i) {
        const std::size_t blank = rest.find(' ');
        if ((blank == std::string_view::npos) != (i == 3))
            return std::nullopt;
        parts[i] = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    if (parts[0] != kGateKind || parts[1].empty() || parts[1].size() > 9 || parts[1][0] == '0')
        return std::nullopt;
    std::uint32_t iterations = 0;
    for (const char c : parts[1]) {
        if (c < '0' || c > '9')
            return std::nullopt;
        iterations = iterations * 10 + static_cast<std::uint32_t>(c - '0');
    }
    const std::optional<std::string> salt = FromHex(parts[2], kGateSaltBytes);
    const std::optional<std::string> key = FromHex(parts[3], Sha256Digest{}.size());
    if (!salt || !key)
        return std::nullopt;
    PasswordGate gate;
    gate.salt = *salt;
    gate.iterations = iterations;
    std::memcpy(gate.key.data(), key->data(), key->size());
    return gate;
}

}  // namespace quillpack::packaging
