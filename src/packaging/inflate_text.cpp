/*
 * Inflates raw DEFLATE data with zlib and checks the pieces of the stepped layout. Run() does one
 * bounded step and reports progress, end or damage; InflatePiece() repeats it until a piece is
 * proved to be one whole stream of the right length. ParsePieceLine() and PieceLineFits() judge
 * the line before a piece, so a caller can bound its buffers before decoding anything.
 */
#include "packaging/inflate_text.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "packaging/deflate_text.h"

namespace quillpack::packaging {

struct Inflater::State {
    z_stream stream{};
};

Inflater::Inflater() : state_(new State) {
    // Negative window bits: the raw form, no zlib header or trailer.
    if (inflateInit2(&state_->stream, -15) != Z_OK) {
        // The destructor does not run for an object whose constructor throws, so the state is
        // freed here.
        delete state_;
        throw std::bad_alloc();
    }
}

Inflater::~Inflater() {
    inflateEnd(&state_->stream);
    delete state_;
}

void Inflater::Reset() {
    inflateReset(&state_->stream);
    ended_ = false;
}

// Running out of input or room is no damage: zlib's Z_BUF_ERROR comes back as a step with used and
// made both 0, and the caller decides what that means.
Inflater::Step Inflater::Run(const char* in, std::size_t n, char* out, std::size_t room) {
    Step step;
    if (ended_) {
        step.ended = true;
        return step;
    }
    z_stream& z = state_->stream;
    // zlib counts in uInt: the readers' buffers are far smaller.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    step.used = n - z.avail_in;
    step.made = room - z.avail_out;
    if (result == Z_STREAM_END) {
        ended_ = step.ended = true;
    } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
        step.damage = z.msg ? z.msg : "not a DEFLATE stream";
    } else if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    return step;
}

std::optional<std::string> InflatePiece(Inflater& inflater, std::string_view packed,
                                        std::size_t original, char* out) {
    inflater.Reset();
    // One byte of room more than the piece holds tells one that inflates to more.
    char extra = 0;
    std::size_t used = 0;
    std::size_t made = 0;
    for (;;) {
        // Once the piece's bytes are all there, the loop goes on with the one extra byte as
        // output, since zlib may still have to read the stream's end mark.
        const bool full = made == original;
        const Inflater::Step step =
            full ? inflater.Run(packed.data() + used, packed.size() - used, &extra, 1)
                 : inflater.Run(packed.data() + used, packed.size() - used, out + made,
                                original - made);
        if (step.damage)
            return "does not inflate (" + *step.damage + ")";
        used += step.used;
        if (full && step.made > 0)
            return "inflates to more than its " + std::to_string(original) + " bytes";
        made += full ? 0 : step.made;
        if (step.ended) {
            if (made != original)
                return "inflates to " + std::to_string(made) + " bytes, not " +
                       std::to_string(original);
            // Bytes left over after the stream's end are refused, so that a piece has nothing in
            // it that goes unnoticed.
            if (used != packed.size())
                return "goes on after the end of its DEFLATE stream";
            return std::nullopt;
        }
        if (step.used == 0 && step.made == 0)
            return "ends before its DEFLATE stream does";
    }
}

std::optional<PieceLine> ParsePieceLine(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        // Nineteen digits at most always fit 64 bits, so stoull() cannot overflow; "0" passes,
        // while "007" and an empty text do not.
        if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits[0] == '0') ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return std::stoull(std::string(digits));
    };
    const std::optional<std::uint64_t> stored = number(line.substr(0, space));
    const std::optional<std::uint64_t> original = number(line.substr(space + 1));
    if (!stored || !original)
        return std::nullopt;
    return PieceLine{*stored, *original};
}

// With 100 bytes left, and a piece size above that, ORIGINAL must be 100 and STORED from 1 to
// 1124.
bool PieceLineFits(const PieceLine& piece, std::uint64_t left) {
    // A stored block costs five bytes in 64 KiB; the installer allows 1 KiB.
    return piece.original == std::min<std::uint64_t>(left, kDeflatePiece) && piece.stored > 0 &&
           piece.stored <= piece.original + 1024;
}

}  // namespace quillpack::packaging
