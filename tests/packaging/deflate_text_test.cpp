/*
 * Checks that files deflated for an installer script come back byte for byte, with zlib as the
 * independent reference. Helpers make the input, repetitive rows that shrink and seeded random
 * bytes that do not, and undo the output: Decoded turns Base64 lines into raw DEFLATE bytes, and
 * Inflated turns those into the original. The tests go from single pieces through whole files, in
 * both forms and with several thread counts, to a complete compile whose script is cut apart to
 * reach the deflated entry. The last tests cover the reading side, where damaged pieces and
 * malformed piece lines have to be refused.
 */
#include "packaging/deflate_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "packaging/compressed_program.h"
#include "packaging/crc32.h"
#include "packaging/inflate_text.h"
#include "packaging/large_layout.h"
#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

// Window bits of -15 select raw DEFLATE, without a zlib header or checksum. The caller passes the
// size it expects and gets the real one back: with the spare byte, a stream that is one byte too
// long still fits and shows as a longer result, while one that is longer still runs out of room
// and fails to reach Z_STREAM_END.
std::string Inflated(const std::string& raw, std::size_t size) {
    std::string out(size + 1, '\0');
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
    // avail_out is what stayed unused, so the result has its true length and a short stream cannot
    // pass by means of trailing zero bytes.
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

// Base64 lines as the packer writes them (76 characters and CR LF) back into bytes.
std::string Decoded(std::string_view text) {
    std::string bytes;
    std::string chars;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        // Short lines are allowed only at the end: a line has the full length, or runs to the end
        // of the text, or has just its CR LF after it. After an unterminated last line, at lands
        // two past the end, which also ends the loop.
        EXPECT_TRUE(end - at == kLineChars || end == text.size() || end + 2 == text.size());
        chars += text.substr(at, end - at);
        at = end + 2;
    }
    // An upper bound, since each "=" of padding stands for one byte less.
    std::string out(chars.size() / 4 * 3, '\0');
    for (std::size_t line = 0; line * 76 < chars.size(); ++line) {
        const std::size_t n = std::min<std::size_t>(76, chars.size() - line * 76);
        std::size_t pads = 0;
        // At most two "=" can end a Base64 line. For "YWI=" n is 4 and pads becomes 1, so got is 4
        // / 4 * 3 - 1 = 2 bytes.
        while (pads < 2 && n > pads && chars[line * 76 + n - 1 - pads] == '=')
            ++pads;
        const std::size_t got = n / 4 * 3 - pads;
        // DecodeDataLine is given the number of bytes to expect, not the number of characters, and
        // a false result means success. Each line is decoded behind the bytes already gathered, so
        // out and bytes stay in step.
        EXPECT_FALSE(DecodeDataLine(chars.data() + line * 76, got, out.data() + bytes.size()));
        bytes.append(out.data() + bytes.size(), got);
    }
    return bytes;
}

// A temporary folder with the real file system to read it. Write uses binary mode, which keeps
// line ends as they are, and its unnamed stream is closed at the end of the statement, so the
// content is complete before the path is returned. It makes no folders: name has to lie in a
// folder that exists.
struct Project {
    test::TempDir dir;
    platform::NativeFileSystem fs;
    std::string Write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
};

// Rows that differ in little but their number, which runs from 0 to 976 and starts again, so the
// text deflates well. The loop overshoots and resize cuts back to the exact count, which may end
// the text in the middle of a row.
std::string Rows(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "row " + std::to_string(i % 977) + " <?php echo $x; ?>\n";
    text.resize(bytes);
    return text;
}

// The fixed seed gives the same bytes on each run, and a shorter result is the beginning of a
// longer one. DEFLATE finds next to nothing to shorten in them.
std::string Random(std::size_t bytes) {
    std::mt19937 random(3);
    std::string text(bytes, '\0');
    for (char& c : text)
        c = static_cast<char>(random());
    return text;
}

// What zlib writes with the packer's level and tuning from a stream of its own.
std::string FreshStream(const std::string& bytes, bool last) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    EXPECT_EQ(deflateTune(&stream, kDeflateTuning.goodLength, kDeflateTuning.maxLazy,
                          kDeflateTuning.niceLength, kDeflateTuning.maxChain),
              Z_OK);
    // deflateBound covers a stream closed with Z_FINISH. A sync flush adds an empty stored block,
    // for which the 16 extra bytes leave room.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH marks the final block. Z_SYNC_FLUSH ends on a byte boundary without that mark, so a
    // further piece can follow directly, and deflate answers Z_OK because the stream is still
    // open.
    EXPECT_EQ(deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// The packer keeps its deflaters' memory from piece to piece: each piece still comes out as a
// stream of its own writes it, whatever came before it, on any thread.
TEST(DeflatePiece, WritesWhatAFreshStreamWrites) {
    // The 600-byte piece repeats its own first 300 bytes, so it has a match at distance 300 inside
    // itself as well as the same bytes in the pieces before it.
    const std::string rows = Rows(kDeflatePiece);
    // Longer pieces first, so that the shorter ones find their bytes in the memory.
    const std::string pieces[] = {rows, Random(kDeflatePiece), rows.substr(0, 5000) + "x",
                                  rows.substr(0, 300) + rows.substr(0, 300), std::string()};
    // Ten streams, the five closed ones first. deflateAll has to walk last and pieces in the same
    // order, because the vectors are compared position by position.
    std::vector<std::string> expected;
    for (const bool last : {true, false}) {
        for (const std::string& piece : pieces)
            expected.push_back(FreshStream(piece, last));
    }
    const auto deflateAll = [&] {
        std::vector<std::string> got;
        for (const bool last : {true, false}) {
            for (const std::string& piece : pieces) {
                got.push_back(DeflatePiece(reinterpret_cast<const unsigned char*>(piece.data()),
                                           piece.size(), last));
            }
        }
        return got;
    };
    EXPECT_EQ(deflateAll(), expected);
    // One slot for each thread, made before the threads start: the vector must not grow while they
    // hold references to its elements.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = deflateAll(); });
    // The results are read only after every join; before that the threads may still be writing
    // them.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

TEST(DeflateFile, OneStreamOfJoinedPiecesInflatesToTheFile) {
    Project project;
    // Three pieces and a bit: the joins lie inside the stream.
    const std::string content = Rows(3 * kDeflatePiece + 1000);
    const std::string path = project.Write("rows.txt", content);
    for (unsigned threads : {1u, 4u}) {
        const DeflatedText made =
            DeflateFile(project.fs, path, DeflateForm::OneStream, {}, threads);
        ASSERT_TRUE(made.entry);
        EXPECT_EQ(made.entry->size, content.size());
        EXPECT_EQ(made.entry->crc, Crc32(0, content.data(), content.size()));
        EXPECT_TRUE(made.entry->pieces.empty());
        EXPECT_LT(made.text.size(), EncodedSize(content.size()) / 10);
        // This also catches a final mark set too early: the stream would then end at the first
        // join and leave input over, which Inflated reports.
        EXPECT_EQ(Inflated(Decoded(made.text.view()), content.size()), content);
    }
}

TEST(DeflateFile, EachPieceInflatesAloneToItsStretch) {
    Project project;
    // Two full pieces of rows and a third of 5000 random bytes, so a piece that hardly shrinks
    // stands beside pieces that do.
    const std::string content = Rows(2 * kDeflatePiece) + Random(5000);
    const std::string path = project.Write("mixed.bin", content);
    const DeflatedText one = DeflateFile(project.fs, path, DeflateForm::Pieces, {}, 1);
    const DeflatedText many = DeflateFile(project.fs, path, DeflateForm::Pieces, {}, 8);
    ASSERT_TRUE(one.entry);
    EXPECT_EQ(one.text.view(), many.text.view()) << "the threads change no byte";
    ASSERT_EQ(one.entry->pieces.size(), 3u);
    std::size_t at = 0;
    for (const DeflatedEntry::Piece& piece : one.entry->pieces) {
        const std::string line(one.text.view().substr(piece.lineAt, piece.lineLength));
        const std::string raw = Decoded(one.text.view().substr(piece.textAt, piece.textLength));
        // Full pieces until the rest is shorter: the last one here covers 5000 bytes. The line
        // before each piece holds the deflated and the original byte count, in decimal with one
        // space between.
        const std::size_t original = std::min(kDeflatePiece, content.size() - at);
        EXPECT_EQ(line, std::to_string(raw.size()) + " " + std::to_string(original));
        EXPECT_EQ(Inflated(raw, original), content.substr(at, original));
        at += original;
    }
    EXPECT_EQ(at, content.size());
}

TEST(DeflateFile, WhatDoesNotShrinkKeepsTheOrdinaryText) {
    Project project;
    for (const std::string& content :
         {Random(70000), std::string(), std::string("ab"), Random(kBlockBytes)}) {
        const std::string path = project.Write("stored.bin", content);
        for (DeflateForm form : {DeflateForm::OneStream, DeflateForm::Pieces}) {
            const DeflatedText made = DeflateFile(project.fs, path, form);
            EXPECT_FALSE(made.entry) << content.size();
            // The expected text comes from the plain encoder. The buffer starts out large enough,
            // and resize then cuts it to the length that EncodeBytes returns.
            std::string text(EncodedSize(content.size()) + 2, '\0');
            text.resize(EncodeBytes(reinterpret_cast<const unsigned char*>(content.data()),
                                    content.size(), text.data()));
            EXPECT_EQ(made.text.view(), text) << content.size();
        }
    }
}

TEST(CompressedPrograms, TakeTheInflaterAndLeaveTheOrdinaryProgramsAlone) {
    const auto holds = [](const std::vector<std::string>& lines, std::string_view text) {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    for (const std::vector<std::string>* lines :
         {&CompressedCodeBlockLines(), &CompressedLargeProgramLines()}) {
        EXPECT_TRUE(holds(*lines, "function InflateString($data, $limit) {"));
        EXPECT_TRUE(holds(*lines, "<p><?php echo HtmlForm(InflaterNote()); ?></p>"));
    }
    EXPECT_TRUE(holds(CompressedCodeBlockLines(), "$data = EntryData($path);"));
    EXPECT_TRUE(holds(CompressedLargeProgramLines(), "return ReadPiece($d, $entry[1] - $done);"));
    EXPECT_TRUE(holds(CompressedLargeProgramLines(), "function StoredPiece(&$d, $entry, $done) {"));
    // The search respects case, so "Inflate" and "deflated" are two separate checks.
    for (const std::vector<std::string>* lines : {&CodeBlockLines(), &LargeProgramLines()}) {
        EXPECT_FALSE(holds(*lines, "Inflate"));
        EXPECT_FALSE(holds(*lines, "deflated"));
    }
    EXPECT_TRUE(
        holds(CompressedCodeBlockLines(AfterInstall::KeepInstaller), "$AFTER_INSTALL = 'keep';"));
}

TEST(CompressedCompile, DeflatedEntriesInTheOrdinaryLayout) {
    Project project;
    // The rows shrink and the random bytes do not, so one script has to hold a deflated entry and
    // an ordinary one side by side.
    const std::string rows = Rows(5000);
    project.Write("rows.txt", rows);
    project.Write("random.bin", Random(3000));
    test::CompileFixture fixture;
    fixture.codeBlock = JoinLines(CompressedCodeBlockLines());
    CompileInputs inputs;
    inputs.projectDir = project.dir.str();
    inputs.projectName = "site";
    inputs.indexFile = project.dir / "rows.txt";
    inputs.order = EntryOrder::ByName;
    inputs.compress = true;
    ASSERT_EQ(fixture.Run(project.fs, inputs).outcome, CompileOutcome::Written);
    const std::string script = fixture.script.Text();
    EXPECT_NE(script.find("\r\n$files['random.bin'] = '"), std::string::npos);
    const std::string head =
        DeflatedEntryHead("rows.txt", rows.size(), Crc32(0, rows.data(), rows.size()));
    const std::size_t at = script.find("\r\n" + head);
    ASSERT_NE(at, std::string::npos);
    // Skips the CR LF that the search began with and the head itself; what lies between here and
    // the tail is the Base64 text.
    const std::size_t begin = at + 2 + head.size();
    const std::size_t end = script.find(kDeflatedEntryTail, begin);
    EXPECT_EQ(Inflated(Decoded(std::string_view(script).substr(begin, end - begin)), rows.size()),
              rows);
    EXPECT_FALSE(project.fs.Exists(project.dir / "rows.txt.~tmp")) << "no temporary is made";
}

// A piece inflates alone to exactly its bytes; anything else is named.
TEST(InflatePiece, TakesOneWholeStreamOfExactlyItsBytes) {
    const std::string rows = Rows(2000);
    const std::string piece =
        DeflatePiece(reinterpret_cast<const unsigned char*>(rows.data()), rows.size(), true);
    // wrong is the message expected from InflatePiece, and nullopt stands for success.
    struct Case {
        const char* what;
        std::string packed;
        std::size_t original;
        std::optional<std::string> wrong;
    };
    // With 2000 bytes of rows the second case claims 1999 and the third 2001. In the last case the
    // low three bits of 0xff set the final mark and block type 3, which DEFLATE reserves.
    const Case cases[] = {
        {"whole", piece, rows.size(), std::nullopt},
        {"more than its line says", piece, rows.size() - 1,
         "inflates to more than its " + std::to_string(rows.size() - 1) + " bytes"},
        {"fewer than its line says", piece, rows.size() + 1,
         "inflates to " + std::to_string(rows.size()) + " bytes, not " +
             std::to_string(rows.size() + 1)},
        {"bytes after the stream", piece + "x", rows.size(),
         "goes on after the end of its DEFLATE stream"},
        {"cut", piece.substr(0, piece.size() / 2), rows.size(),
         "ends before its DEFLATE stream does"},
        {"a reserved block type", "\xff\xff", rows.size(), "does not inflate (invalid block type)"},
    };
    Inflater inflater;  // one for all: each piece starts afresh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the claimed size, with no spare byte: InflatePiece has to notice a longer stream
        // without writing past the end.
        std::string out(c.original, '\0');
        EXPECT_EQ(InflatePiece(inflater, c.packed, c.original, out.data()), c.wrong);
        if (!c.wrong) {
            EXPECT_EQ(out, rows);
        }
    }
}

TEST(InflatePiece, PieceLinesAsThePackerWritesThem) {
    EXPECT_EQ(ParsePieceLine("540 262144").value().stored, 540u);
    EXPECT_EQ(ParsePieceLine("540 262144").value().original, 262144u);
    // The form is strict: two decimal numbers with exactly one space between, no leading zero, and
    // nothing before or after.
    for (const char* line : {"", "540", "540 ", " 540 262144", "0540 262144", "540 262144 1",
                             "54a 262144", "540  262144"})
        EXPECT_FALSE(ParsePieceLine(line)) << line;
    // The piece holds its share of what is left of the file, and no more than it stores.
    EXPECT_TRUE(PieceLineFits({540, kDeflatePiece}, 600000));
    // With 1000 bytes left the last piece covers just those. The refusals after it are a short
    // piece with 600000 bytes still left, a full piece where one byte less than that is left, a
    // piece that stores nothing, and one that stores 2025 bytes for 1000.
    EXPECT_TRUE(PieceLineFits({540, 1000}, 1000));
    EXPECT_FALSE(PieceLineFits({540, 1000}, 600000));
    EXPECT_FALSE(PieceLineFits({540, kDeflatePiece}, kDeflatePiece + 1 - 2));
    EXPECT_FALSE(PieceLineFits({0, 1000}, 1000));
    EXPECT_FALSE(PieceLineFits({2025, 1000}, 1000));
}

}  // namespace
}  // namespace quillpack::packaging
