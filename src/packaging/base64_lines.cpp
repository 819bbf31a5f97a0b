#include "base64_lines.h"

#include <array>

#include "buffered_stream.h"

namespace quillpack {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline void EncodeGroup(const unsigned char* in, char* out) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
}

}  // namespace

std::uint32_t EncodedTextLength(std::uint32_t n) {
    if (n == 0)
        return 0;
    return (n + 2) / 3 * 4 + (n - 1) / 57 * 2;
}

std::uint64_t EncodedSize(std::uint64_t n) {
    return n / kBlockBytes * kBlockOutput +
           EncodedTextLength(static_cast<std::uint32_t>(n % kBlockBytes));
}

void EncodeWholeLines(const unsigned char* input, std::size_t n, char* output) {
    const std::size_t lines = n / kLineBytes;
    for (std::size_t line = 0; line < lines; ++line) {
        const unsigned char* in = input + line * kLineBytes;
        char* out = output + line * kLineOutput;
        for (std::size_t group = 0; group < kLineBytes / 3; ++group) {
            EncodeGroup(in + group * 3, out + group * 4);
        }
        out[kLineChars] = '\r';
        out[kLineChars + 1] = '\n';
    }
}

void EncodeTail(const unsigned char* input, std::size_t n, char* output) {
    const std::size_t whole = n / 3;
    for (std::size_t group = 0; group < whole; ++group) {
        EncodeGroup(input + group * 3, output + group * 4);
    }
    const unsigned char* in = input + whole * 3;
    char* out = output + whole * 4;
    switch (n % 3) {
        case 1: {
            const std::uint32_t v = std::uint32_t{in[0]} * 16;
            out[0] = kAlphabet[(v >> 6) & 63];
            out[1] = kAlphabet[v & 63];
            out[2] = '=';
            out[3] = '=';
            break;
        }
        case 2: {
            const std::uint32_t v = (std::uint32_t{in[0]} * 256 + in[1]) * 4;
            out[0] = kAlphabet[(v >> 12) & 63];
            out[1] = kAlphabet[(v >> 6) & 63];
            out[2] = kAlphabet[v & 63];
            out[3] = '=';
            break;
        }
        default:
            break;
    }
}

std::uint64_t EncodeStreamToStream(ByteSource& source, ByteSink& target) {
    std::array<unsigned char, kBlockBytes> input;
    std::array<char, kBlockOutput> output;
    std::uint64_t written = 0;

    std::size_t n = source.Read(input.data(), kBlockBytes);
    while (n == kBlockBytes) {
        EncodeWholeLines(input.data(), n, output.data());
        target.Write(output.data(), kBlockOutput);
        written += kBlockOutput;
        n = source.Read(input.data(), kBlockBytes);
    }
    EncodeWholeLines(input.data(), n, output.data());
    EncodeTail(input.data() + n / kLineBytes * kLineBytes, n % kLineBytes,
               output.data() + n / kLineBytes * kLineOutput);
    const std::uint32_t last = EncodedTextLength(static_cast<std::uint32_t>(n));
    if (last > 0)
        target.Write(output.data(), last);
    return written + last;
}

std::uint64_t EncodeFileToFile(FileSystem& fs, const std::string& source, const std::string& target,
                               CreateMode mode) {
    std::unique_ptr<ByteSource> in = fs.OpenRead(source);
    std::unique_ptr<ByteSink> out = fs.Create(target, mode);
    BufferedSource bufferedIn(*in);
    BufferedSink bufferedOut(*out);
    const std::uint64_t written = EncodeStreamToStream(bufferedIn, bufferedOut);
    bufferedOut.Close();
    return written;
}

}  // namespace quillpack
