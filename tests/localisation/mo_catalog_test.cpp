#include "localisation/mo_catalog.h"

#include <gtest/gtest.h>

#include "catalog_support.h"

namespace quillpack::localisation {
namespace {

using testing::CatalogBytes;
using testing::Endianness;

// catalogs/sample.po: plain, multi-line, non-ASCII and untranslated entries, one in a context
// and one with plural forms.
const char kSample[] = "sample";

class MoCatalogOrder : public ::testing::TestWithParam<Endianness> {};

TEST_P(MoCatalogOrder, ReadsWhatMsgfmtWrote) {
    const std::string bytes = CatalogBytes(kSample, GetParam());
    // The file really is in the byte order asked for.
    const std::string magic =
        GetParam() == Endianness::Big ? "\x95\x04\x12\xde" : "\xde\x12\x04\x95";
    ASSERT_EQ(bytes.substr(0, 4), magic);

    std::string problem;
    std::optional<MoCatalog> catalog = MoCatalog::Parse(bytes, &problem);
    ASSERT_TRUE(catalog) << problem;
    EXPECT_EQ(catalog->Find("Project directory:"), "Projektordner:");
    EXPECT_EQ(catalog->Find("Line one\nLine two"), "Zeile eins\nZeile zwei");
    EXPECT_EQ(catalog->Find("Größe"), "Size in \xE2\x82\xAC");
    // The singular is the key and the first form the translation.
    EXPECT_EQ(catalog->Find("%s file"), "%s Datei");
    EXPECT_FALSE(catalog->Find("%s files"));
    // Context entries, the header and untranslated entries answer nothing.
    EXPECT_FALSE(catalog->Find("Only in a context"));
    EXPECT_FALSE(catalog->Find("menu\x04Only in a context"));
    EXPECT_FALSE(catalog->Find(""));
    EXPECT_FALSE(catalog->Find("Untranslated"));
    // Whole texts only.
    EXPECT_FALSE(catalog->Find("Project directory"));
    EXPECT_FALSE(catalog->Find("Line one"));
    EXPECT_EQ(catalog->size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, MoCatalogOrder,
                         ::testing::Values(Endianness::Little, Endianness::Big),
                         [](const auto& order) {
                             return std::string(testing::EndiannessName(order.param));
                         });

// Little-endian words of a catalog made by hand.
std::string Words(std::initializer_list<std::uint32_t> words) {
    std::string out;
    for (std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((word >> shift) & 0xFF);
    }
    return out;
}

// One entry: header, the two descriptors, then the texts "key\0" and "value\0".
std::string OneEntry(std::uint32_t keyLength, std::uint32_t keyOffset, std::uint32_t valueLength,
                     std::uint32_t valueOffset,
                     std::string texts = std::string("key\0value\0", 10)) {
    return Words({0x950412de, 0, 1, 28, 36, 0, 0, keyLength, keyOffset, valueLength, valueOffset}) +
           texts;
}

TEST(MoCatalog, HandMadeCatalogIsRead) {
    std::optional<MoCatalog> catalog = MoCatalog::Parse(OneEntry(3, 44, 5, 48));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->Find("key"), "value");
}

TEST(MoCatalog, RefusesWhatIsNoCatalog) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"empty", "", "too short"},
        {"one word short of a header", Words({0x950412de, 0, 0, 28, 28, 0}) + "abc", "too short"},
        {"a text file", "msgid \"a\"\nmsgstr \"b\"\n########", "magic"},
        {"revision 2", Words({0x950412de, 0x20000, 0, 28, 28, 0, 0}), "revision"},
        {"count beyond the file", Words({0x950412de, 0, 0xFFFFFFFF, 28, 28, 0, 0}), "outside"},
        {"table offset beyond the file", Words({0x950412de, 0, 1, 0xFFFFFFF8, 28, 0, 0}),
         "outside"},
        {"key beyond the end", OneEntry(3, 1000, 5, 48), "outside"},
        {"key running past the end", OneEntry(100, 44, 5, 48), "outside"},
        {"offset and length wrapping around", OneEntry(0x20, 0xFFFFFFF0, 5, 48), "outside"},
        {"translation running past the end", OneEntry(3, 44, 7, 48), "outside"},
        {"translation not UTF-8", OneEntry(3, 44, 5, 48, std::string("key\0v\xC3l\xFFu\0", 10)),
         "UTF-8"},
        {"key not UTF-8", OneEntry(3, 44, 5, 48, std::string("k\xE9y\0value\0", 10)), "UTF-8"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(MoCatalog::Parse(c.bytes, &problem)) << c.what;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
}

TEST(MoCatalog, EveryTruncationOrSingleByteDamageIsSafe) {
    for (Endianness order : {Endianness::Little, Endianness::Big}) {
        const std::string bytes = CatalogBytes(kSample, order);
        ASSERT_TRUE(MoCatalog::Parse(bytes));
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // A cut through the tables or texts is refused; a cut in the trailing hash
            // table or padding may leave a readable catalog.
            if (std::optional<MoCatalog> catalog = MoCatalog::Parse(bytes.substr(0, length))) {
                EXPECT_EQ(catalog->Find("Project directory:"), "Projektordner:");
            }
        }
        // Each byte set to each of a few values: whatever comes out, nothing reads outside.
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            for (int value : {0x00, 0x7F, 0x80, 0xFF}) {
                std::string damaged = bytes;
                damaged[at] = static_cast<char>(value);
                if (std::optional<MoCatalog> catalog = MoCatalog::Parse(damaged)) {
                    for (std::string_view key : catalog->Keys())
                        EXPECT_TRUE(catalog->Find(key));
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillpack::localisation
