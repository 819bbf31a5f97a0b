#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillpack::packaging {

// The raw DEFLATE streams of compressed installers, inflated as the readers go: output a
// buffer at a time, whatever the stream would grow to.
class Inflater {
  public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Starts a new stream.
    void Reset();
    struct Step {
        std::size_t used = 0;  // input taken
        std::size_t made = 0;  // output given
        bool ended = false;    // the stream's last block has been inflated
        // Set where the input is not a DEFLATE stream: zlib's word for what is wrong.
        std::optional<std::string> damage;
    };
    // Inflates what it can of `in` into `out`; once ended, takes no more.
    Step Run(const char* in, std::size_t n, char* out, std::size_t room);

  private:
    struct State;
    State* state_;
    bool ended_ = false;
};

// A piece of the stepped layouts, which inflates alone: `packed` must make one whole stream of
// exactly `original` bytes, into `out` (room for `original`). What is wrong otherwise.
std::optional<std::string> InflatePiece(Inflater& inflater, std::string_view packed,
                                        std::size_t original, char* out);

// The line before each piece, "STORED ORIGINAL": the deflated and the inflated bytes.
struct PieceLine {
    std::uint64_t stored = 0;
    std::uint64_t original = 0;
};
std::optional<PieceLine> ParsePieceLine(std::string_view line);
// Whether the piece line is the one the packer writes before a piece with `left` bytes of the
// file still to come: ORIGINAL the piece's share, STORED no more than a stored block adds.
bool PieceLineFits(const PieceLine& piece, std::uint64_t left);

}  // namespace quillpack::packaging
