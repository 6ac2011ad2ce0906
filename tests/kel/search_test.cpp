// INDEX, SCAN and VERIFY, forward and backward, and the kernel searches they
// use, by their edge cases and against naive searches over random inputs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "portlib/vm.hpp"
#include "tvkrmd/character.h"
#include "tvkrmd/kel.h"

namespace {

int32_t len(const std::string &s) { return static_cast<int32_t>(s.size()); }

// The for_ entries count positions from 1 and return 0 for no match, while the kernel entries
// count from 0 and return -1. An empty substring matches before the first character going forward
// and after the last going backward, hence 1 and 4 for "ABC". With an empty set, verify stops at
// the first character it meets: 1 forward, 2 backward for "AB".
TEST(CharacterSearch, EdgeCases) {
    struct Case {
        const char *what;
        int32_t got, expected;
    } cases[] = {
        {"index HELLO L", for_index("HELLO", 5, "L", 1), 3},
        {"index_back HELLO L", for_index_back("HELLO", 5, "L", 1), 4},
        {"index ABC ''", for_index("ABC", 3, "", 0), 1},
        {"index_back ABC ''", for_index_back("ABC", 3, "", 0), 4},
        {"index '' A", for_index("", 0, "A", 1), 0},
        {"index_back '' A", for_index_back("", 0, "A", 1), 0},
        {"index AB ABC", for_index("AB", 2, "ABC", 3), 0},
        {"index_ssll HELLO LO", for_index_ssll("HELLO", "LO", 5, 2), 4},
        {"f90_index back", for_f90_index("ABAB", 4, "AB", 2, 1), 3},
        {"f90_index forward", for_f90_index("ABAB", 4, "AB", 2, 0), 1},
        {"f90_scan FORTRAN TR", for_f90_scan("FORTRAN", 7, "TR", 2, 0), 3},
        {"f90_scan FORTRAN TR back", for_f90_scan("FORTRAN", 7, "TR", 2, 1), 5},
        {"f90_scan empty set", for_f90_scan("ABC", 3, "", 0, 0), 0},
        {"f90_verify AAAB A", for_f90_verify("AAAB", 4, "A", 1, 0), 4},
        {"f90_verify AAAB A back", for_f90_verify("AAAB", 4, "A", 1, 1), 4},
        {"f90_verify '' A", for_f90_verify("", 0, "A", 1, 0), 0},
        {"f90_verify all in set", for_f90_verify("ABBA", 4, "AB", 2, 0), 0},
        {"f90_verify empty set", for_f90_verify("AB", 2, "", 0, 0), 1},
        {"verify_back empty set", for_verify_back("AB", 2, "", 0), 2},
        {"scan_back none", for_scan_back("ABC", 3, "XY", 2), 0},
        {"kel index char", _Kel_String_Index_Char("ABCB", 4, 'B'), 1},
        {"kel index char high byte", _KelStringIndexChar("AB\xC8", 3, 0x1C8), 2},
        {"kel search char none", _Kel_String_Search_Char("ABC", 3, 'Z'), -1},
        {"kel verify char", _KelStringVerifyChar("   X", 4, ' '), 3},
        {"kel verify char all", _KelStringVerifyChar("    ", 4, ' '), -1},
        {"kel index empty sub", _Kel_String_Index("", 0, "", 0), 0},
    };
    // The calls were already made while the array was initialised; the loop only compares the
    // stored results.
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(CharacterSearch, MaskSearchesUseTheTableAndMask) {
    uint8_t classes[256] = {};
    for (int c = '0'; c <= '9'; ++c) classes[c] = 0x1;  // digit
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = 0x2;  // letter
    EXPECT_EQ(_KelStringSearchMask("AB7C", 4, classes, 0x1), 2);
    // No table entry has bit 0x4, so no character can match.
    EXPECT_EQ(_KelStringSearchMask("AB7C", 4, classes, 0x4), -1);
    // Verify finds the first character whose entry shares no bit with the mask, here the 7 at
    // index 2. The mask 0x3 below accepts digits and letters alike, so nothing is found.
    EXPECT_EQ(_KelStringVerifyMask("AB7C", 4, classes, 0x2), 2);
    EXPECT_EQ(_KelStringVerifyMask("AB7C", 4, classes, 0x3), -1);
}

// Small alphabets make partial matches, overlaps and repeats common.
std::string random_text(std::mt19937 &random, size_t n, int letters) {
    std::string s(n, 'a');
    for (auto &c : s) c = static_cast<char>('a' + random() % letters);
    return s;
}

TEST(CharacterSearch, IndexForwardAndBackMatchNaiveSearch) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 20000; ++trial) {
        // With one letter every text is a run of 'a', where matches overlap as much as they can.
        int letters = 1 + trial % 3;
        std::string s = random_text(random, random() % 60, letters);
        std::string sub = random_text(random, random() % 6, letters);
        // An empty sub needs no special case: find gives 0 and rfind gives the length of s, which
        // become 1 and length + 1, as the entries return.
        size_t first = s.find(sub), last = s.rfind(sub);
        int32_t want_first = first == std::string::npos ? 0 : static_cast<int32_t>(first) + 1;
        int32_t want_last = last == std::string::npos ? 0 : static_cast<int32_t>(last) + 1;
        ASSERT_EQ(for_index(s.data(), len(s), sub.data(), len(sub)), want_first) << s << " / " << sub;
        ASSERT_EQ(for_index_back(s.data(), len(s), sub.data(), len(sub)), want_last) << s << " / " << sub;
        // Subtracting 1 turns both conventions at once: position 1 becomes index 0, and 0 for no
        // match becomes -1.
        ASSERT_EQ(_KelStringIndex(s.data(), len(s), sub.data(), len(sub)), want_first - 1);
    }
}

TEST(CharacterSearch, IndexBackOfALongSubstringWithAndWithoutItsTable) {
    // Longer than the table kept on the stack: the table comes from the heap,
    // and when none can be had the search still finds the occurrence.
    std::mt19937 random(11);
    std::string sub = random_text(random, 700, 2);
    // The substring occurs twice, and the search must return the later copy, which starts at
    // offset 1050 after 300 + 700 + 50 characters.
    std::string s = random_text(random, 300, 2) + sub + random_text(random, 50, 2) + sub + "b";
    int32_t expected = static_cast<int32_t>(s.rfind(sub)) + 1;
    EXPECT_EQ(for_index_back(s.data(), len(s), sub.data(), len(sub)), expected);
    // The same search is repeated with the next allocation made to fail, and the answer must not
    // change.
    tvkrmd::rtl::vm_fail_next(1);
    EXPECT_EQ(for_index_back(s.data(), len(s), sub.data(), len(sub)), expected);
    // The setting is cleared so that no pending failure reaches a later test. The checks above are
    // EXPECT, not ASSERT, so this line runs even after a mismatch.
    tvkrmd::rtl::vm_fail_next(0);
}

TEST(CharacterSearch, ScanAndVerifyMatchNaiveSets) {
    std::mt19937 random(8);
    for (int trial = 0; trial < 10000; ++trial) {
        // A set of 0 to 3 letters out of 6 may be empty or hold duplicates, and s may be empty
        // too.
        std::string s = random_text(random, random() % 30, 6), set = random_text(random, random() % 4, 6);
        size_t scan = s.find_first_of(set), scan_back = s.find_last_of(set);
        size_t verify = s.find_first_not_of(set), verify_back = s.find_last_not_of(set);
        // An npos becomes 0 and an index becomes a position from 1. With an empty set and a
        // non-empty s, scan gives 0 and verify gives 1.
        auto pos = [](size_t p) { return p == std::string::npos ? 0 : static_cast<int32_t>(p) + 1; };
        ASSERT_EQ(for_f90_scan(s.data(), len(s), set.data(), len(set), 0), pos(scan)) << s << " / " << set;
        ASSERT_EQ(for_f90_scan(s.data(), len(s), set.data(), len(set), 1), pos(scan_back)) << s << " / " << set;
        ASSERT_EQ(for_f90_verify(s.data(), len(s), set.data(), len(set), 0), pos(verify)) << s << " / " << set;
        ASSERT_EQ(for_f90_verify(s.data(), len(s), set.data(), len(set), 1), pos(verify_back)) << s << " / " << set;
        // The kernel entries only search forward, so they are checked against the forward results,
        // shifted to count from 0.
        ASSERT_EQ(_Kel_String_Search(s.data(), len(s), set.data(), len(set)), pos(scan) - 1);
        ASSERT_EQ(_Kel_String_Verify(s.data(), len(s), set.data(), len(set)), pos(verify) - 1);
    }
}

}  // namespace
