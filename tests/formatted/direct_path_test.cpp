// The direct path of plain data descriptors through the exported entries:
// a repeated descriptor whose uses meet items of other types and classes,
// items split over _xmit calls in the middle of a repeat, reversion in the
// middle of a repeat, a scale factor and the blank mode set before the
// repeated descriptor, records ending in the middle of a repeat, commas,
// SIZE= and end of record, and the errors of a use in the middle of a run.
#include <cmath>
#include <vector>

#include "fmt_support.hpp"
#include "forrtl/fmt_compiled.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;
using rtl::f1::kBlankNull;
using rtl::f2::kPadRecords;
using rtl::f2::kStandardMode;

// The items of a statement as one letter per item, '|' ending a call (the
// rest comes in an _xmit call):
//   d REAL*8, r REAL*4, i INTEGER*4, h INTEGER*2, q INTEGER*8, z COMPLEX*16
//   (two parts), A a REAL*8 array of 4, S every second element of a REAL*8
//   array of 6 (a section of 3), c CHARACTER*4.
// Every part's value is reported as a double in storage order; items start
// out holding kUnset.
constexpr double kUnset = -7.0;
// An expected value that is not checked (what a failed conversion left).
constexpr double kAny = 1e300;

struct Items {
    std::vector<double> d, arrays;
    std::vector<float> r;
    std::vector<int32_t> i;
    std::vector<int16_t> h;
    std::vector<int64_t> q;
    std::vector<char> c;
    std::string letters;
    std::vector<CallBuilder> calls;

    explicit Items(const std::string &item_letters) : letters(item_letters) {
        // Storage first: the builders keep addresses.
        for (char l : letters) {
            switch (l) {
            case 'd': d.push_back(kUnset); break;
            case 'z': d.push_back(kUnset), d.push_back(kUnset); break;
            case 'r': r.push_back(static_cast<float>(kUnset)); break;
            case 'i': i.push_back(static_cast<int32_t>(kUnset)); break;
            case 'h': h.push_back(static_cast<int16_t>(kUnset)); break;
            case 'q': q.push_back(static_cast<int64_t>(kUnset)); break;
            case 'A': arrays.insert(arrays.end(), 4, kUnset); break;
            case 'S': arrays.insert(arrays.end(), 6, kUnset); break;
            case 'c': c.insert(c.end(), {'?', '?', '?', '?'}); break;
            default: break;
            }
        }
        calls.emplace_back();
        size_t nd = 0, nr = 0, ni = 0, nh = 0, nq = 0, na = 0, nc = 0;
        for (char l : letters) {
            CallBuilder &b = calls.back();
            switch (l) {
            case 'd': b.ref(TVKRMD_TYPE_REAL8, &d[nd++]); break;
            case 'z': b.ref(TVKRMD_TYPE_COMPLEX16, &d[nd]), nd += 2; break;
            case 'r': b.ref(TVKRMD_TYPE_REAL4, &r[nr++]); break;
            case 'i': b.ref(TVKRMD_TYPE_INT4, &i[ni++]); break;
            case 'h': b.ref(TVKRMD_TYPE_INT2, &h[nh++]); break;
            case 'q': b.ref(TVKRMD_TYPE_INT8, &q[nq++]); break;
            case 'A': b.array(TVKRMD_TYPE_REAL8, &arrays[na], 32), na += 4; break;
            case 'S': b.section(TVKRMD_TYPE_REAL8, &arrays[na], {{1, 3, 16}}), na += 6; break;
            case 'c': b.chars(&c[nc], 4), nc += 4; break;
            case '|': b.more(), calls.emplace_back(); break;
            default: break;
            }
        }
        calls.back().end();
    }

    // The parts' values in storage order (the section's skipped elements
    // are not parts).
    std::vector<double> values() const {
        std::vector<double> out;
        size_t nd = 0, nr = 0, ni = 0, nh = 0, nq = 0, na = 0;
        for (char l : letters) {
            switch (l) {
            case 'd': out.push_back(d[nd++]); break;
            case 'z': out.push_back(d[nd]), out.push_back(d[nd + 1]), nd += 2; break;
            case 'r': out.push_back(r[nr++]); break;
            case 'i': out.push_back(i[ni++]); break;
            case 'h': out.push_back(h[nh++]); break;
            case 'q': out.push_back(static_cast<double>(q[nq++])); break;
            case 'A': out.insert(out.end(), arrays.begin() + na, arrays.begin() + na + 4), na += 4; break;
            case 'S':
                for (int k = 0; k < 6; k += 2) out.push_back(arrays[na + k]);
                na += 6;
                break;
            default: break;
            }
        }
        return out;
    }
};

// Runs a READ or WRITE statement over the calls of `items`; the entry's or
// the failing _xmit's value.
template <typename Entry, typename Xmit>
int32_t run_statement(Entry entry, Xmit xmit, const FileUnit &u, uint32_t control, const Items &items,
                      const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = entry(sb, u.unit, control, items.calls[0].d(), items.calls[0].a(), f.arg(control));
    for (size_t k = 1; k < items.calls.size() && r == 0 && sb[1] != 0; ++k)
        r = xmit(sb, items.calls[k].d(), items.calls[k].a());
    EXPECT_EQ(sb[1], 0u) << "the statement released its unit";
    return r;
}

int32_t read_items(const FileUnit &u, uint32_t control, const Items &items, const Format &f) {
    return run_statement(for_read_seq_fmt, for_read_seq_fmt_xmit, u, control, items, f);
}

int32_t write_items(const FileUnit &u, uint32_t control, const Items &items, const Format &f) {
    return run_statement(for_write_seq_fmt, for_write_seq_fmt_xmit, u, control, items, f);
}

struct ReadCase {
    const char *what;
    const char *content;
    const char *format;
    const char *items;
    uint32_t flags1, flags2;
    int expected_result;
    std::vector<double> expected;
};

TEST(DirectPathRead, RepeatedDescriptorsMeetEveryKindOfItem) {
    const ReadCase cases[] = {
        {"one repeat, three REAL*8", "     1.5   -2.25    1.e3\r\n", "(3F8.2)", "ddd", 0, 0, 0, {1.5, -2.25, 1000}},
        {"d applies to a field without a point", "     1e3\r\n", "(F8.2)", "d", 0, 0, 0, {10}},
        {"the repeat goes on through a complex and a REAL*4", "     1.5     2.5     3.5     4.5\r\n", "(4F8.2)",
         "dzr", 0, 0, 0, {1.5, 2.5, 3.5, 4.5}},
        {"integers of three sizes under one repeat", "   1  -2   3\r\n", "(3I4)", "ihq", 0, 0, 0, {1, -2, 3}},
        {"a REAL*4 between REAL*8", "  1.250E+0 -0.500E+1  0.125E+1\r\n", "(3E10.3)", "drd", 0, 0, 0,
         {1.25, -5, 1.25}},
        {"reversion in the middle of a repeat", "   1.0   2.0\r\n   3.0   4.0\r\n   5.0\r\n", "(2F6.1)", "ddddd", 0,
         0, 0, {1, 2, 3, 4, 5}},
        {"reversion to a group in the middle of its repeat", "   1.0   2.0   3.0\r\n   4.0   5.0\r\n",
         "(F6.1,(2F6.1))", "ddddd", 0, 0, 0, {1, 2, 3, 4, 5}},
        {"an array item runs past the repeat", " 1.0 2.0 3.0\r\n 4.0\r\n", "(3F4.1)", "A", 0, 0, 0, {1, 2, 3, 4}},
        {"a scalar then an array inside one repeat", " 1.0 2.0 3.0 4.0 5.0\r\n", "(5F4.1)", "dA", 0, 0, 0,
         {1, 2, 3, 4, 5}},
        {"a section inside a repeat", " 1.0 2.0 3.0 4.0\r\n", "(4F4.1)", "Sd", 0, 0, 0, {1, 2, 3, 4}},
        {"items split over calls in the middle of a repeat", " 1.0 2.0 3.0\r\n 4.0\r\n", "(3F4.1)", "d|dd|d", 0, 0, 0,
         {1, 2, 3, 4}},
        {"a scale factor before the repeat: without exponent only", "  25.0 2.5E0  -3.0\r\n", "(2P,3F6.1)", "ddd",
         0, 0, 0, {0.25, 2.5, -0.03}},
        {"a negative scale factor", "  25.0  12.5\r\n", "(-1P,2F6.1)", "dd", 0, 0, 0, {250, 125}},
        {"blanks ignored (BN from the unit)", " 1 2 3 4\r\n", "(2F4.0)", "dd", kBlankNull, 0, 0, {12, 34}},
        {"BZ before the repeat", " 1 2 3 4\r\n", "(BZ,2F4.0)", "dd", kBlankNull, 0, 0, {102, 304}},
        {"BN before the repeat", " 1 2 3 4\r\n", "(BN,2F4.0)", "dd", 0, 0, 0, {12, 34}},
        {"commas end the fields of a repeat", "1.5,2.5,,3.5\r\n", "(4F8.2)", "dddd", 0, 0, 0, {1.5, 2.5, 0, 3.5}},
        {"the record ends in the middle of a repeat, padded", "     1.5  2.5\r\n", "(3F8.2)", "ddd", kBlankNull,
         kPadRecords, 0, {1.5, 2.5, 0}},
        {"the record ends in the middle of a repeat, not padded", "     1.5  2.5\r\n", "(3F8.2)", "ddd", 0, 0, 0,
         {1.5, 2.5, 0}},
        {"the record ends in the middle of a repeat, standard mode", "     1.5  2.5\r\n", "(3F8.2)", "ddd", 0,
         kStandardMode, 67, {1.5, kUnset, kUnset}},
        {"a type mismatch in the middle of a repeat", "     1.5       2     3.5\r\n", "(3F8.2)", "did", 0, 0, 61,
         {1.5, kUnset, kUnset}},
        {"a character item in the middle of a repeat", "     1.5    abcd\r\n", "(2F8.2)", "dc", 0, 0, 61, {1.5}},
        {"an invalid field in the middle of a repeat", "     1.5     x.5     3.5\r\n", "(3F8.2)", "ddd", 0, 0, 64,
         {1.5, kAny, kUnset}},
        {"the file ends at a reversion in the middle of a repeat", "   1.0   2.0\r\n", "(2F6.1)", "ddd", 0, 0, -1,
         {1, 2, kUnset}},
    };
    for (const ReadCase &c : cases) {
        FileUnit u;
        u.attach(c.content, UnitSetup{.extra_flags1 = c.flags1, .extra_flags2 = c.flags2});
        Format f(c.format);
        Items items(c.items);
        EXPECT_EQ(read_items(u, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END, items, f), c.expected_result) << c.what;
        const std::vector<double> got = items.values();
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t k = 0; k < got.size(); ++k) {
            if (c.expected[k] == kAny) continue;
            // REAL*4 parts hold their value rounded to single precision.
            const bool single = std::string(c.items).find('r') != std::string::npos;
            if (single) EXPECT_FLOAT_EQ(got[k], c.expected[k]) << c.what << ", part " << k;
            else EXPECT_DOUBLE_EQ(got[k], c.expected[k]) << c.what << ", part " << k;
        }
    }
}

// Wide fields are searched for a comma in blocks: a comma anywhere in the
// field, the first and last column included, ends it there.
TEST(DirectPathRead, CommaAnywhereInAWideField) {
    const int no_comma = -1;
    for (int at : {0, 2, 8, 15, 16, 17, 19, no_comma}) {
        // Field 1: "7." right-justified before the comma (or in all 20
        // columns); field 2: 3.5 in its 20 columns.
        std::string first = at == no_comma ? std::string(18, ' ') + "7." : at == 0 ? "," : std::string(at - 2, ' ') + "7.,";
        const std::string record = first + std::string(17, ' ') + "3.5\r\n";
        FileUnit u;
        u.attach(record);
        Format f("(2F20.2)");
        Items items("dd");
        EXPECT_EQ(read_items(u, TVKRMD_CTL_IOSTAT, items, f), 0) << at;
        EXPECT_EQ(items.values(), (std::vector<double>{at == 0 ? 0.0 : 7.0, 3.5})) << "comma at " << at;
    }
}

// A READ that stops at the first repeat's end takes the next record in the
// next statement; the repeat position does not survive the statement.
TEST(DirectPathRead, EveryStatementStartsItsFormatAfresh) {
    FileUnit u;
    u.attach("     1.5     2.5     3.5\r\n     4.5     5.5     6.5\r\n");
    Format f("(3F8.2)");
    Items first("dd"), second("d");
    ASSERT_EQ(read_items(u, 0, first, f), 0);
    ASSERT_EQ(read_items(u, 0, second, f), 0);
    EXPECT_EQ(first.values(), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(second.values(), (std::vector<double>{4.5}));
}

// SIZE= counts the characters of the fields of a run; a record that ends in
// the middle of the repeat is the end of record there.
TEST(DirectPathRead, SizeAndEndOfRecordInTheMiddleOfARepeat) {
    FileUnit u;
    u.attach("     1.5     2.5     3.5tail\r\n     1.5  2.5\r\nnext\r\n",
             UnitSetup{.extra_flags2 = kStandardMode | kPadRecords});
    Format f("(3F8.2)"), rest("(A4)");
    const uint32_t control = TVKRMD_CTL_ADVANCE | TVKRMD_CTL_SIZE | TVKRMD_CTL_IOSTAT | TVKRMD_CTL_EOR;
    struct Step {
        int expected_result;
        int32_t size;
        std::vector<double> values;
        const char *after;  // what the next (A4) finds
    };
    const Step steps[] = {
        {0, 24, {1.5, 2.5, 3.5}, "tail"},
        // The end of record comes with the short field: the third is not read.
        {-2, 13, {1.5, 2.5, kUnset}, "next"},
    };
    for (const Step &s : steps) {
        int32_t size = -1;
        Items values("ddd");
        CallBuilder head;
        head.chars("NO").ref(TVKRMD_TYPE_INT4, &size);
        // The ADVANCE= and SIZE= items come first in the entry's call.
        CallBuilder call = head;
        for (size_t k = 0; k < values.d.size(); ++k) call.ref(TVKRMD_TYPE_REAL8, &values.d[k]);
        call.end();
        uintptr_t sb[3] = {0, 0, 0};
        EXPECT_EQ(for_read_seq_fmt(sb, u.unit, control, call.d(), call.a(), f.compiled), s.expected_result);
        EXPECT_EQ(size, s.size);
        EXPECT_EQ(values.values(), s.values);
        char after[5] = {};
        CallBuilder tail;
        tail.chars(after, 4).end();
        uintptr_t sb2[3] = {0, 0, 0};
        ASSERT_EQ(for_read_seq_fmt(sb2, u.unit, 0, tail.d(), tail.a(), rest.compiled), 0);
        EXPECT_STREQ(after, s.after);
    }
}

// A repeat count taken from a variable format expression: (<N>F8.2) built
// as compiled code lays it out, N read from the statement's expression
// table each time the element executes (again at the reversion).
TEST(DirectPathRead, RepeatFromAnExpressionRunsLikeAConstantOne) {
    using rtl::FmtFullElement;
    using rtl::FmtVfeElement;
    namespace fc = rtl::fc;
    std::vector<uint8_t> format(12 + 28 + 12);
    const FmtFullElement start{fc::kFormatStart, 0, 0, 0, 0, 0}, end{fc::kFormatEnd, 0, 0, 0, 0, 0};
    const FmtVfeElement repeated{{fc::kFwd, rtl::vfe::kRepeat, 0, 2, 1, 8},
                                 {{0, rtl::vfe::kClassAddress, rtl::vfe::kTypeInteger4}, {}, {}, {}}};
    std::memcpy(format.data(), &start, 12);
    std::memcpy(format.data() + 12, &repeated, 28);
    std::memcpy(format.data() + 40, &end, 12);
    const char records[] = "     1.5     2.5     3.5     4.5     5.5     6.5";  // CHARACTER*24 R(2)
    int32_t n = 2;
    uintptr_t table[1] = {reinterpret_cast<uintptr_t>(&n)};
    double v[3] = {kUnset, kUnset, kUnset};
    CallBuilder call;
    call.char_array(records, 48, 24);
    for (double &x : v) call.ref(TVKRMD_TYPE_REAL8, &x);
    call.end();
    uintptr_t sb[3] = {0, 0, reinterpret_cast<uintptr_t>(table)};
    ASSERT_EQ(for_read_int_fmt(sb, 0, call.d(), call.a(), format.data()), 0);
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1.5, 2.5, 4.5}))
        << "two fields of the first record, then the list ends in the middle of the repeat on the second";
}

// ---------------------------------------------------------------- WRITE

struct WriteCase {
    const char *what;
    const char *format;
    const char *items;
    std::vector<double> values;  // by part, in storage order
    int expected_result;
    const char *expected;        // the bytes written (gfortran's where it writes the same)
};

void fill(Items &items, const std::vector<double> &values) {
    size_t k = 0, nd = 0, nr = 0, ni = 0, na = 0;
    for (char l : items.letters) {
        switch (l) {
        case 'd': items.d[nd++] = values[k++]; break;
        case 'z': items.d[nd++] = values[k++], items.d[nd++] = values[k++]; break;
        case 'r': items.r[nr++] = static_cast<float>(values[k++]); break;
        case 'i': items.i[ni++] = static_cast<int32_t>(values[k++]); break;
        case 'A':
            for (int e = 0; e < 4; ++e) items.arrays[na++] = values[k++];
            break;
        default: break;
        }
    }
}

TEST(DirectPathWrite, RepeatedDescriptorsMeetEveryKindOfItem) {
    const WriteCase cases[] = {
        {"the repeat goes on through a complex and a REAL*4", "(4F6.2)", "dzr", {1.5, -2.25, 3, 0.5}, 0,
         "  1.50 -2.25  3.00  0.50\r\n"},
        {"reversion in the middle of a repeat", "(2F5.1)", "ddddd", {1, 2, 3, 4, 5}, 0,
         "  1.0  2.0\r\n  3.0  4.0\r\n  5.0\r\n"},
        {"an array and items split over calls", "(3F5.1)", "d|A", {1, 2, 3, 4, 5}, 0, "  1.0  2.0  3.0\r\n  4.0  5.0\r\n"},
        {"a scale factor before the repeat", "(1P,2E10.2)", "dd", {1.5, -25}, 0, "  1.50E+00 -2.50E+01\r\n"},
        {"a field too narrow in the middle of a repeat", "(3F4.1)", "ddd", {1.5, 12345, 2.5}, 63, " 1.5**** 2.5\r\n"},
        {"a sign mode before the repeat", "(SP,2F5.1)", "dd", {1, -2}, 0, " +1.0 -2.0\r\n"},
        {"G under a repeat takes the form of each value", "(2G10.3)", "dd", {1.5, 1234567}, 0,
         "  1.50     0.123E+07\r\n"},
        {"integers under a repeat", "(3I3)", "iii", {1, -2, 3}, 0, "  1 -2  3\r\n"},
        {"a type mismatch in the middle of a repeat", "(3F6.1)", "did", {1, 2, 3}, 61, ""},
    };
    for (const WriteCase &c : cases) {
        FileUnit u;
        u.attach("");
        Format f(c.format);
        Items items(c.items);
        fill(items, c.values);
        EXPECT_EQ(write_items(u, TVKRMD_CTL_IOSTAT, items, f), c.expected_result) << c.what;
        if (c.expected_result != 61) {
            EXPECT_EQ(u.bytes(), c.expected) << c.what;
        }
    }
}

// Internal WRITE goes the same way: one repeated descriptor over integers
// of every size, and reversion into the next element of the file.
TEST(DirectPathWrite, InternalFileRecordsFollowTheRepeat) {
    char lines[25] = "########################";  // CHARACTER*12 LINES(2)
    const int32_t a = 7;
    const int16_t b = -8;
    const int64_t c = 123456789012;
    Format f("(3I4)");
    CallBuilder call;
    call.char_array(lines, 24, 12).ref(TVKRMD_TYPE_INT4, &a).ref(TVKRMD_TYPE_INT2, &b).ref(TVKRMD_TYPE_INT8, &c).ref(TVKRMD_TYPE_INT4, &a).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_write_int_fmt(sb, TVKRMD_CTL_IOSTAT, call.d(), call.a(), f.compiled), 63);
    EXPECT_STREQ(lines, "   7  -8****   7        ");
}

}  // namespace
