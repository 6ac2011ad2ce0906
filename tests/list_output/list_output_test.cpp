// List-directed WRITE on a file unit through the exported entries: field
// widths of every integer and logical kind, characters in both blank modes
// and with delimiters, reals and complex values by their field table, line
// width and record breaking, empty items, continuation calls and errors.
// Where gfortran shares the rule the expected bytes are the ones it writes
// (its lines end with LF, ours with CR LF: the record contents compare).
#include <cmath>
#include <cstring>
#include <limits>

#include "list_support.hpp"
#include "tvkrmd/control_word.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;
using rtl::f2::kStandardMode;
using rtl::f3::kWideIntegers;

struct ListOutput : ListFile {};

TEST_F(ListOutput, IntegersOfEveryKindInTheirFieldWidths) {
    const int8_t i1 = -128;
    const uint8_t u1 = 255;
    const int16_t i2 = -32768, one2 = 1;
    const uint16_t u2 = 65535;
    const int32_t i4 = std::numeric_limits<int32_t>::min(), one4 = 1;
    const uint32_t u4 = 4294967295u;
    const int64_t i8 = std::numeric_limits<int64_t>::min(), one8 = 1;
    const uint64_t u8 = std::numeric_limits<uint64_t>::max();
    struct Case {
        const char *what;
        uint32_t flags3;
        CallBuilder list;
        Records expected;
    } cases[] = {
        // gfortran: print *, 1 / print *, i1, i2, i4 / print *, 12_1, -7_2, 0
        {"INTEGER*4 1", 0, CallBuilder().ref(TVKRMD_TYPE_INT4, &one4).end(), {"           1"}},
        {"kinds 1, 2, 4", 0, CallBuilder().ref(TVKRMD_TYPE_INT1, &i1).ref(TVKRMD_TYPE_INT2, &i2).ref(TVKRMD_TYPE_INT4, &i4).end(), {" -128 -32768 -2147483648"}},
        {"INTEGER*2 1", 0, CallBuilder().ref(TVKRMD_TYPE_INT2, &one2).end(), {"      1"}},
        {"values in line", 0, CallBuilder().value(TVKRMD_TYPE_INT1, int8_t{12}).value(TVKRMD_TYPE_INT2, int16_t{-7}).value(TVKRMD_TYPE_INT4, 0).end(),
         {"   12     -7           0"}},
        // INTEGER*8 takes 22 columns here (gfortran: 21).
        {"INTEGER*8", 0, CallBuilder().ref(TVKRMD_TYPE_INT8, &i8).ref(TVKRMD_TYPE_INT8, &one8).end(),
         {"  -9223372036854775808                     1"}},
        {"unsigned kinds", 0, CallBuilder().ref(TVKRMD_TYPE_UINT1, &u1).ref(TVKRMD_TYPE_UINT2, &u2).ref(TVKRMD_TYPE_UINT4, &u4).end(), {"  255  65535  4294967295"}},
        {"unsigned 64-bit", 0, CallBuilder().ref(TVKRMD_TYPE_UINT8, &u8).end(), {"  18446744073709551615"}},
        {"wide table", kWideIntegers, CallBuilder().ref(TVKRMD_TYPE_INT1, &i1).ref(TVKRMD_TYPE_INT2, &i2).ref(TVKRMD_TYPE_INT8, &one8).end(),
         {"        -128      -32768                     1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(ListUnit{.flags3 = c.flags3});
        ASSERT_EQ(write(c.list), 0);
        EXPECT_EQ(records(), c.expected);
    }
}

TEST_F(ListOutput, LogicalsOfEveryKindAreTwoColumns) {
    const int8_t t1 = 1;
    const int16_t f2 = 0;
    const int32_t t4 = -1, two = 2;
    const int64_t f8 = 0;
    // gfortran: print *, .true._1, .false._2, .true._4, .false._8
    open_unit();
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_LOGICAL1, &t1).ref(TVKRMD_TYPE_LOGICAL2, &f2).ref(TVKRMD_TYPE_LOGICAL4, &t4).ref(TVKRMD_TYPE_LOGICAL8, &f8).end()), 0);
    // The low bit decides, unless any nonzero value is true.
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_LOGICAL4, &two).ref(TVKRMD_TYPE_LOGICAL4_ALT, &t4).end()), 0);
    EXPECT_EQ(records(), (Records{" T F T F", " F T"}));
    open_unit(ListUnit{.flags3 = rtl::f3::kNonzeroIsTrue});
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_LOGICAL4, &two).end()), 0);
    EXPECT_EQ(records(), (Records{" T"}));
}

TEST_F(ListOutput, CharacterBlanksByMode) {
    const int32_t n = std::numeric_limits<int32_t>::min(), one = 1;
    const int16_t two = 2;
    struct Case {
        const char *what;
        ListUnit unit;
        CallBuilder list;
        std::string expected;
    } cases[] = {
        // The worked example of the call interface; gfortran agrees.
        {"text then a number", {}, CallBuilder().item(56, 4).text("X =", 3).ref(TVKRMD_TYPE_INT4, &n).end(), " X = -2147483648"},
        {"two values in a row", {}, CallBuilder().chars("A").chars("B").end(), " AB"},
        {"blanks are kept", {}, CallBuilder().chars("abc  ").chars("abc  ").end(), " abc  abc  "},
        {"after a number: no blank", {}, CallBuilder().ref(TVKRMD_TYPE_INT4, &one).chars("X").end(), "           1X"},
        // gfortran: print *, 'abc', 1, 'def', 'ghi', 2_2
        {"standard mode: blank after a number",
         {.flags2 = kStandardMode},
         CallBuilder().chars("abc").ref(TVKRMD_TYPE_INT4, &one).chars("def").chars("ghi").ref(TVKRMD_TYPE_INT2, &two).end(),
         " abc           1 defghi      2"},
        {"standard mode, blank suppressed",
         {.flags2 = kStandardMode | (1u << 21)},
         CallBuilder().ref(TVKRMD_TYPE_INT4, &one).chars("X").end(),
         "           1X"},
        // gfortran: open(10, delim='apostrophe'); write(10,*) "it's", 'x', 1, 'y'
        {"delimited",
         {.flags2 = kStandardMode, .delim = '\''},
         CallBuilder().chars("it's").chars("x").ref(TVKRMD_TYPE_INT4, &one).chars("y").end(),
         " 'it''s' 'x'           1 'y'"},
        {"delimiter only in standard mode", {.delim = '\''}, CallBuilder().chars("it's").end(), " it's"},
        {"empty value on a fresh record", {}, CallBuilder().chars("", 0).ref(TVKRMD_TYPE_INT4, &one).end(), "            1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(c.unit);
        ASSERT_EQ(write(c.list), 0);
        EXPECT_EQ(records(), Records{c.expected});
    }
}

TEST_F(ListOutput, RealsFollowTheirFieldTable) {
    const float r1 = 1.0f, r0 = 0.0f, big = 1.0e10f, neg = -0.5f;
    const double d1 = 1.0, d0 = 0.0, dneg = -2.5e-7;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        uint32_t flags3;
        CallBuilder list;
        std::string expected;
    } cases[] = {
        {"REAL*4 as G15.7E2", 0, CallBuilder().ref(TVKRMD_TYPE_REAL4, &r1).ref(TVKRMD_TYPE_REAL4, &neg).end(),
         "   1.000000     -0.5000000    "},
        {"REAL*4 zero and large values in E form", 0, CallBuilder().ref(TVKRMD_TYPE_REAL4, &r0).ref(TVKRMD_TYPE_REAL4, &big).end(),
         "  0.0000000E+00  0.1000000E+11"},
        {"REAL*8 as G24.15E3", 0, CallBuilder().ref(TVKRMD_TYPE_REAL8, &d1).ref(TVKRMD_TYPE_REAL8, &d0).end(),
         "   1.00000000000000       0.000000000000000E+000"},
        {"REAL*8 small value", 0, CallBuilder().ref(TVKRMD_TYPE_REAL8, &dneg).end(), " -0.250000000000000E-006"},
        {"NaN", 0, CallBuilder().ref(TVKRMD_TYPE_REAL4, &nan).end(), " NaN           "},
        {"wide REAL*4 as G16.6E2, alternative rule", kWideIntegers, CallBuilder().ref(TVKRMD_TYPE_REAL4, &r1).ref(TVKRMD_TYPE_REAL4, &neg).end(),
         "        1.000000   -0.500000E+00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(ListUnit{.flags3 = c.flags3});
        ASSERT_EQ(write(c.list), 0);
        EXPECT_EQ(records(), Records{c.expected});
    }
}

TEST_F(ListOutput, ComplexValuesAreParenthesisedPairs) {
    const float c8[2] = {1.0f, 2.0f};
    const double c16[2] = {-1.0, 0.5};
    struct Case {
        const char *what;
        uint32_t flags3;
        CallBuilder list;
        std::string expected;
    } cases[] = {
        {"COMPLEX*8", 0, CallBuilder().ref(TVKRMD_TYPE_COMPLEX8, c8).end(), " (1.000000,2.000000)"},
        {"COMPLEX*16", 0, CallBuilder().ref(TVKRMD_TYPE_COMPLEX16, c16).end(), " (-1.00000000000000,0.500000000000000)"},
        // Wide: (2w + 3) - (L1 + L2 + 4) blanks, w = 16.
        {"wide COMPLEX*8", kWideIntegers, CallBuilder().ref(TVKRMD_TYPE_COMPLEX8_ALT, c8).end(),
         std::string(15, ' ') + "(1.000000,2.000000)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(ListUnit{.flags3 = c.flags3});
        ASSERT_EQ(write(c.list), 0);
        EXPECT_EQ(records(), Records{c.expected});
    }
}

// A part too wide for its field is asterisks: an output conversion error,
// returned after the record is written. In wide mode both parts fill their
// fields (w = 23), and the blank count before the value stays at zero.
TEST_F(ListOutput, ConversionErrorIsReturnedAfterTheRecordIsWritten) {
    const double c16[2] = {1234567.0, -1234567.0};
    const int32_t one = 1;
    open_unit(ListUnit{.flags3 = kWideIntegers});
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder first, rest;
    first.ref(TVKRMD_TYPE_COMPLEX16_ALT, c16).more();
    rest.ref(TVKRMD_TYPE_INT4, &one).end();
    EXPECT_EQ(for_write_seq_lis(sb, unit, TVKRMD_CTL_IOSTAT, first.d(), first.a()), 0) << "not yet: more items follow";
    EXPECT_EQ(for_write_seq_lis_xmit(sb, rest.d(), rest.a()), 63);
    EXPECT_EQ(sb[1], 0u);
    const std::string stars(23, '*');
    EXPECT_EQ(records(), (Records{"(" + stars + "," + stars + ")           1"}));
}

TEST_F(ListOutput, ValuesThatPassTheLineWidthStartANewRecord) {
    int32_t i4[7];
    int16_t i2[12];
    for (int k = 0; k < 7; ++k) i4[k] = -2147483647 - 1;
    for (int k = 0; k < 12; ++k) i2[k] = -32768;
    open_unit();
    ASSERT_EQ(write(CallBuilder().array(TVKRMD_TYPE_INT4, i4, sizeof i4).end()), 0);
    ASSERT_EQ(write(CallBuilder().array(TVKRMD_TYPE_INT2, i2, sizeof i2).end()), 0);
    std::string six, eleven;
    for (int k = 0; k < 6; ++k) six += " -2147483648";
    for (int k = 0; k < 11; ++k) eleven += " -32768";
    EXPECT_EQ(records(), (Records{six, " -2147483648", eleven, " -32768"}));

    // A complex value that does not fit the rest of the line moves whole.
    const float c8[2] = {1.0f, 2.0f};
    open_unit(ListUnit{.width = 30});
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &i4[0]).ref(TVKRMD_TYPE_COMPLEX8, c8).end()), 0);
    EXPECT_EQ(records(), (Records{" -2147483648", " (1.000000,2.000000)"}));
}

TEST_F(ListOutput, LongCharacterValuesAreSplitNeverLooping) {
    std::string text;
    for (int k = 0; k < 200; ++k) text += static_cast<char>('a' + k % 26);
    const int32_t one = 1;
    // On a fresh record: the blank, then as much as fits, then full lines.
    open_unit();
    ASSERT_EQ(write(CallBuilder().chars(text.c_str()).end()), 0);
    EXPECT_EQ(records(), (Records{" " + text.substr(0, 79), text.substr(79, 80), text.substr(159)}));
    // After a value: the record is written first, then the value splits.
    open_unit();
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &one).chars(text.c_str()).end()), 0);
    EXPECT_EQ(records(),
              (Records{"           1", " " + text.substr(0, 79), text.substr(79, 80), text.substr(159)}));
    // Wide mode: the part that fits stays in the current record.
    open_unit(ListUnit{.flags3 = kWideIntegers});
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &one).chars(text.c_str()).end()), 0);
    EXPECT_EQ(records(), (Records{"           1" + text.substr(0, 68), text.substr(68, 80), text.substr(148)}));
    // A delimited value keeps each doubled delimiter in one record.
    open_unit(ListUnit{.width = 10, .flags2 = kStandardMode, .delim = '\''});
    ASSERT_EQ(write(CallBuilder().chars("abcdefg'hij").end()), 0);
    EXPECT_EQ(records(), (Records{" 'abcdefg", "''hij'"}));
}

// A FIXED record of RECL=30 keeps one byte for its LF: 29 columns of data,
// although the line width is the record length.
TEST_F(ListOutput, FixedRecordsNeverPassTheirLength) {
    const int32_t v[3] = {1, 2, 3};
    open_unit(ListUnit{.rec_type = rtl::kRecFixed, .width = 30, .flags1 = 0, .recl = 30});
    ASSERT_EQ(write(CallBuilder().array(TVKRMD_TYPE_INT4, v, sizeof v).chars("abcdefghijklmnopqrstuvwxyz0123456789").end()), 0);
    EXPECT_EQ(bytes(), "           1           2     \n"
                       "           3                 \n"
                       " abcdefghijklmnopqrstuvwxyz01\n"
                       "23456789                     \n");
}

TEST_F(ListOutput, FortranCarriageControlKeepsEveryCharacter) {
    std::string text(100, 'x');
    text[77] = 'L';  // the last character of the first record
    text[78] = 'F';  // the first character of the continuation record
    open_unit(ListUnit{.carriage = rtl::kCarriageFortran, .width = 85});
    ASSERT_EQ(write(CallBuilder().chars(text.c_str()).end()), 0);
    // 85 columns less the control area and one: 79 per record, the first
    // of them a blank control character, which is not written.
    EXPECT_EQ(bytes(), text.substr(0, 78) + "\r\n" + text.substr(78, 22) + "\r");
}

TEST_F(ListOutput, EmptyItemsAndEmptyLists) {
    const int32_t none[1] = {0};
    struct Case {
        const char *what;
        ListUnit unit;
        CallBuilder list;
        std::string expected;
    } cases[] = {
        {"empty list", {}, CallBuilder().end(), "\r\n"},
        {"empty array", {}, CallBuilder().array(TVKRMD_TYPE_INT4, none, 0).end(), "\r\n"},
        {"standard mode: empty array writes no record", {.flags2 = kStandardMode},
         CallBuilder().array(TVKRMD_TYPE_INT4, none, 0).end(), ""},
        {"standard mode: an empty list still writes one", {.flags2 = kStandardMode}, CallBuilder().end(), "\r\n"},
        {"wide mode: a blank", {.flags3 = kWideIntegers}, CallBuilder().end(), " \r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(c.unit);
        ASSERT_EQ(write(c.list), 0);
        EXPECT_EQ(bytes(), c.expected);
    }
}

TEST_F(ListOutput, ItemsInContinuationCallsShareTheRecord) {
    const int32_t n = 42;
    open_unit();
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder first, second, last;
    first.chars("N =").more();
    second.ref(TVKRMD_TYPE_INT4, &n).more();
    last.end();
    ASSERT_EQ(for_write_seq_lis(sb, unit, 0, first.d(), first.a()), 0);
    ASSERT_EQ(for_write_seq_lis_xmit(sb, second.d(), second.a()), 0);
    ASSERT_EQ(for_write_seq_lis_xmit(sb, last.d(), last.a()), 0);
    EXPECT_EQ(sb[1], 0u);
    EXPECT_EQ(records(), Records{" N =          42"});
}

TEST_F(ListOutput, RefusedTypesAndOverflowingFields) {
    const int64_t words[2] = {0, 0};
    const int64_t one = 1;
    struct Case {
        const char *what;
        ListUnit unit;
        CallBuilder list;
        int32_t iostat;
    } cases[] = {
        {"namelist marker", {}, CallBuilder().item(62, 1).end(), 38},
        {"16-byte real has no editor", {}, CallBuilder().ref(TVKRMD_TYPE_REAL16, words).end(), 61},
        {"field wider than the record", {.width = 20, .flags1 = 0, .recl = 20}, CallBuilder().ref(TVKRMD_TYPE_INT8, &one).end(),
         66},
        {"delimited value as long as the record",
         {.width = 6, .flags1 = 0, .flags2 = kStandardMode, .delim = '"', .recl = 6},
         CallBuilder().chars("abcd").end(),
         38},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(c.unit);
        uintptr_t sb[3] = {0, 0, 0};
        EXPECT_EQ(for_write_seq_lis(sb, unit, TVKRMD_CTL_IOSTAT, c.list.d(), c.list.a()), c.iostat);
        EXPECT_EQ(sb[1], 0u) << "the unit is released";
        EXPECT_EQ(bytes(), "");
    }
}

TEST_F(ListOutput, ErrorWithoutIostatIsReported) {
    const int64_t one = 1;
    open_unit(ListUnit{.width = 20, .flags1 = 0, .recl = 20});
    auto r = run_in_child([&] { write(CallBuilder().ref(TVKRMD_TYPE_INT8, &one).end()); });
    EXPECT_EQ(r.err, "forrtl: severe (66): output statement overflows record, unit 10, file " + path + "\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(66));
}

}  // namespace
