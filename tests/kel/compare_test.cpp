// Comparisons of the string kernel (unsigned bytes, with and without a pad
// character) and the lexical intrinsics (blank padding, signed 8-bit codes),
// by their edge cases and against a naive reference over random strings.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tvkrmd/character.h"
#include "tvkrmd/kel.h"

namespace {

// Checks the string comparisons first on fixed pairs with known answers, then on random strings
// whose order is worked out independently. Each reference gives a negative, zero or positive
// order, and the expected answer of every function follows from that sign. True is not the same
// number everywhere: the _Kel functions and the _msf_ forms return 1, the plain for_ forms -1. The
// random generators have fixed seeds, so a failing trial comes back in the next run of the same
// build.
int32_t len(const std::string &s) { return static_cast<int32_t>(s.size()); }

// The reference: extend the shorter string with the pad, then compare.
int naive_order(std::string a, std::string b, char pad, bool signed_bytes) {
    // Both strings are copies, so padding them does not touch the caller's. With a blank pad "AB"
    // grows to match "AB   " and the result is 0.
    size_t n = std::max(a.size(), b.size());
    a.resize(n, pad);
    b.resize(n, pad);
    for (size_t i = 0; i < n; ++i) {
        // The byte \xC8 is 200 unsigned but -56 signed, so it sorts above 'A' (65) in one mode and
        // below it in the other.
        int x = signed_bytes ? static_cast<signed char>(a[i]) : static_cast<unsigned char>(a[i]);
        int y = signed_bytes ? static_cast<signed char>(b[i]) : static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

TEST(KelCompare, EdgeCases) {
    struct Case {
        const char *what;
        // The functions are called while the table is being built; the loop at the end only
        // compares the stored results. A length of -1 counts as empty. The tab, code 9, sorts
        // below the blank pad, 32, so "AB \t" is less than "AB". In the signed order \x80 is -128,
        // below the blank, so "A\x80" is not greater than "A". The ssll forms take both strings
        // first and then both lengths.
        int32_t got, expected;
    } cases[] = {
        {"EqlPadded AB / AB___ blank", _KelStringCompareEqlPadded("AB", 2, "AB   ", 5, ' '), 1},
        {"EqlPadded AB / AB___ X", _KelStringCompareEqlPadded("AB", 2, "AB   ", 5, 'X'), 0},
        {"EqlPadded ABXX / AB X", _KelStringCompareEqlPadded("ABXX", 4, "AB", 2, 'X'), 1},
        {"Lss AB / ABC", _KelStringCompareLss("AB", 2, "ABC", 3), 1},
        {"Lss ABC / AB", _KelStringCompareLss("ABC", 3, "AB", 2), 0},
        {"Lss empty / empty", _KelStringCompareLss("", 0, "", 0), 0},
        {"Lss empty / A", _KelStringCompareLss("", 0, "A", 1), 1},
        {"Leq empty / empty", _KelStringCompareLeq("", 0, "", 0), 1},
        {"Leq A / empty", _KelStringCompareLeq("A", 1, "", 0), 0},
        {"Leq AB / AB", _KelStringCompareLeq("AB", 2, "AB", 2), 1},
        {"Lss unsigned 200 / A", _KelStringCompareLss("\xC8", 1, "A", 1), 0},
        {"Eql AB / AB_", _KelStringCompareEql("AB", 2, "AB ", 3), 0},
        {"Eql AB / AB", _KelStringCompareEql("AB", 2, "AB", 2), 1},
        {"Eql negative lengths", _KelStringCompareEql("x", -1, "y", 0), 1},
        {"EqlSameLen", _KelStringCompareEqlSameLen("ABC", 3, "ABD"), 0},
        {"LssSameLen", _KelStringCompareLssSameLen("ABC", 3, "ABD"), 1},
        {"LeqSameLen equal", _KelStringCompareLeqSameLen("ABC", 3, "ABC"), 1},
        {"LssPadded AB / AB_ blank", _KelStringCompareLssPadded("AB", 2, "AB ", 3, ' '), 0},
        {"LeqPadded AB / AB_ blank", _KelStringCompareLeqPadded("AB", 2, "AB ", 3, ' '), 1},
        {"LssPadded AB / ABA blank", _KelStringCompareLssPadded("AB", 2, "ABA", 3, ' '), 1},
        {"LssPadded AB_\\t / AB", _KelStringCompareLssPadded("AB \t", 4, "AB", 2, ' '), 1},
        {"llt A / A_", for_llt("A", 1, "A ", 2), 0},
        {"llt 200 / A", for_llt("\xC8", 1, "A", 1), -1},
        {"llt A / B", for_llt("A", 1, "B", 1), -1},
        {"llt_msf_slsl A / B", for_llt_msf_slsl("A", 1, "B", 1), 1},
        {"lle A / A_", for_lle("A", 1, "A ", 2), -1},
        {"lgt B / A", for_lgt("B", 1, "A", 1), -1},
        {"lge A_ / A", for_lge("A ", 2, "A", 1), -1},
        {"lgt A\\x80 / A", for_lgt("A\x80", 2, "A", 1), 0},
        {"llt_ssll A / B", for_llt_ssll("A", "B", 1, 1), -1},
        {"lge_ssll A / B", for_lge_ssll("A", "B", 1, 1), 0},
        {"lgt_msf_ssll B / A", for_lgt_msf_ssll("B", "A", 1, 1), 1},
        {"lle_msf_ssll B / A", for_lle_msf_ssll("B", "A", 1, 1), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

std::string random_string(std::mt19937 &random, size_t n) {
    // Mostly blanks and a few letters, with now and then a code above 127,
    // so that equal prefixes, blank tails and sign differences all occur.
    static const char alphabet[] = "   AB\x7F\x80\xC8 ";
    std::string s(n, ' ');
    // sizeof counts the closing NUL of the literal, and subtracting 1 keeps it from being picked.
    for (auto &c : s) c = alphabet[random() % (sizeof alphabet - 1)];
    return s;
}

TEST(KelCompare, PaddedAndLexicalOrdersMatchTheReference) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string a = random_string(random, random() % 40), b = random_string(random, random() % 40);
        // Every third pair makes b a prefix of a followed by up to 19 blanks, since independent
        // strings would seldom be equal apart from their tails. Adding 1 to the size allows the
        // whole of a and avoids a remainder by zero when a is empty.
        if (trial % 3 == 0) b = a.substr(0, random() % (a.size() + 1)) + std::string(random() % 20, ' ');
        // The pad changes every second trial and b's form every third, so each pad meets both
        // kinds of pair.
        char pad = trial % 2 ? ' ' : 'A';
        int u = naive_order(a, b, pad, false);
        ASSERT_EQ(_KelStringCompareEqlPadded(a.data(), len(a), b.data(), len(b), pad), u == 0) << a << "|" << b;
        ASSERT_EQ(_KelStringCompareLssPadded(a.data(), len(a), b.data(), len(b), pad), u < 0) << a << "|" << b;
        ASSERT_EQ(_KelStringCompareLeqPadded(a.data(), len(a), b.data(), len(b), pad), u <= 0) << a << "|" << b;
        // The order is worked out afresh because the lexical functions take no pad argument:
        // blanks and signed bytes apply whatever pad was used above.
        int s = naive_order(a, b, ' ', true);
        ASSERT_EQ(for_llt(a.data(), len(a), b.data(), len(b)), s < 0 ? -1 : 0) << a << "|" << b;
        ASSERT_EQ(for_lle(a.data(), len(a), b.data(), len(b)), s <= 0 ? -1 : 0);
        ASSERT_EQ(for_lgt(a.data(), len(a), b.data(), len(b)), s > 0 ? -1 : 0);
        ASSERT_EQ(for_lge_msf_slsl(a.data(), len(a), b.data(), len(b)), s >= 0 ? 1 : 0);
    }
}

TEST(KelCompare, UnpaddedOrderTreatsAPrefixAsLess) {
    std::mt19937 random(9);
    for (int trial = 0; trial < 5000; ++trial) {
        std::string a = random_string(random, random() % 20), b = random_string(random, random() % 20);
        // In half of the trials b is a prefix of a, or all of it, so that the lengths decide.
        if (trial % 2) b = a.substr(0, random() % (a.size() + 1));
        // std::string compares as unsigned char and orders a prefix first.
        int expected = std::char_traits<char>::compare(a.data(), b.data(), std::min(a.size(), b.size()));
        // The common part is equal here, as for "AB" and "ABC", so the shorter string comes first
        // and equal lengths leave 0.
        if (expected == 0) expected = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
        ASSERT_EQ(_KelStringCompareLss(a.data(), len(a), b.data(), len(b)), expected < 0);
        ASSERT_EQ(_KelStringCompareLeq(a.data(), len(a), b.data(), len(b)), expected <= 0);
        ASSERT_EQ(_KelStringCompareEql(a.data(), len(a), b.data(), len(b)), expected == 0);
    }
}

}  // namespace
