// Moves, fills and translation of the string kernel, checked against
// memmove over random lengths and overlaps in both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tvkrmd/kel.h"

namespace {

using MoveEntry = int32_t (*)(void *, int32_t, const void *);

// Both spellings of the entry must leave all 256 bytes as memmove does, so a store outside the
// destination fails the test as well as a wrong copy. The fixed seed repeats the same trials in
// each run.
TEST(KelMove, MatchesMemmoveForEveryOverlap) {
    std::mt19937 random(21);
    for (MoveEntry move : {_KelMove, _Kel_Move}) {
        for (int trial = 0; trial < 4000; ++trial) {
            std::vector<unsigned char> ours(256), expected(256);
            for (auto &b : ours) b = static_cast<unsigned char>(random());
            expected = ours;
            int len = static_cast<int>(random() % 100);
            // The modulus keeps src + len at 255 or below, so the source stays inside the buffer.
            int src = static_cast<int>(random() % (256 - len));
            // Destinations just below, on, and just above the source, and anywhere.
            int dst = trial % 4 == 0 ? static_cast<int>(random() % (256 - len))
                                     : std::max(0, std::min(256 - len, src + static_cast<int>(random() % 17) - 8));
            std::memmove(&expected[dst], &expected[src], len);
            EXPECT_EQ(move(&ours[dst], len, &ours[src]), 0);
            ASSERT_EQ(ours, expected) << "len " << len << " src " << src << " dst " << dst;
        }
    }
}

TEST(KelMove, EmptyOrNegativeLengthTouchesNothing) {
    char dest[4] = {'a', 'b', 'c', 'd'};
    for (int32_t len : {0, -1, -100000}) {
        // A null source proves nothing is read.
        EXPECT_EQ(_KelMove(dest, len, nullptr), 0);
        // The source length of 5 is positive here, so the destination length alone must stop the
        // move.
        EXPECT_EQ(_KelMoveMinimum(dest, len, nullptr, 5), 0);
        _KelFill(dest, len, 'x');
        _Kel_Zero(dest, len);
        _KelStringTranslate(dest, len, nullptr, nullptr);
        EXPECT_EQ(std::memcmp(dest, "abcd", 4), 0);
    }
}

// The dots beyond the moved count must survive. With lengths 6 and 3 the buffer reads "ABC.....",
// and a negative source length moves nothing.
TEST(KelMove, MinimumMovesTheShorterLengthWithoutPadding) {
    struct Case {
        int32_t destlen, srclen, moved;
    } cases[] = {{3, 6, 3}, {6, 3, 3}, {4, 4, 4}, {0, 4, 0}, {4, -2, 0}};
    for (const Case &c : cases) {
        char dest[8];
        std::memset(dest, '.', sizeof dest);
        _Kel_Move_Minimum(dest, c.destlen, "ABCDEF", c.srclen);
        std::string expected = std::string("ABCDEF").substr(0, c.moved) + std::string(8 - c.moved, '.');
        EXPECT_EQ(std::string(dest, 8), expected) << c.destlen << "," << c.srclen;
    }
}

TEST(KelFill, StoresTheLowByte) {
    char dest[6] = "-----";
    _Kel_Fill(dest, 3, 0x141);  // only 0x41 counts
    EXPECT_STREQ(dest, "AAA--");
    _KelZero(dest + 1, 2);
    // The stored zero bytes would end a string comparison early, so the five bytes are compared by
    // count.
    EXPECT_EQ(std::memcmp(dest, "A\0\0--", 5), 0);
}

TEST(KelTranslate, AppliesTheTableAndIsOverlapSafe) {
    uint8_t upper[256];
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<unsigned char> ours(64), expected(64);
        // The range runs from 'a' to '~', so it includes four characters after 'z' that the table
        // maps to themselves.
        for (auto &b : ours) b = static_cast<unsigned char>('a' + random() % 30);
        expected = ours;
        int len = static_cast<int>(random() % 40);
        int src = static_cast<int>(random() % (64 - len));
        int dst = std::max(0, std::min(64 - len, src + static_cast<int>(random() % 9) - 4));
        // The expected bytes are translated into a separate buffer first, as if the whole source
        // were read before the first store. With dst just above src, a plain ascending loop would
        // read bytes it had already replaced.
        std::vector<unsigned char> translated(len);
        for (int i = 0; i < len; ++i) translated[i] = upper[expected[src + i]];
        std::copy(translated.begin(), translated.end(), expected.begin() + dst);
        EXPECT_EQ(_Kel_String_Translate(&ours[dst], len, &ours[src], upper), 0);
        ASSERT_EQ(ours, expected) << "len " << len << " src " << src << " dst " << dst;
    }
}

}  // namespace
