// Namelist WRITE: both styles byte-exact for every type and both delimiter
// settings, repeat counts, record breaking, derived types under qualified
// names, the control-word options and the overflow errors.
#include <cstring>

#include "namelist/nml_support.hpp"

namespace tvkrmd::test {
namespace {

// One variable of every type the namelist writes.
struct EveryType {
    int8_t i1 = -3;
    int16_t i2 = 300;
    int32_t i4 = 123456;
    int64_t i8 = -9000000000LL;
    // The logicals alternate between all bits set and zero across the four sizes, which gives T,
    // F, T, F in the output.
    uint8_t l1 = 0xFF;
    int16_t l2 = 0;
    int32_t l4 = -1;
    int64_t l8 = 0;
    float r4 = 2.5f;
    double r8 = -0.125;
    float z8[2] = {1.0f, -2.0f};
    double z16[2] = {0.5, 4.0};
    // The value holds both delimiter characters, so each DELIM= setting has one to double, and it
    // ends in a blank, which must be written too.
    char c[6] = {'i', 't', '\'', 's', '"', ' '};

    // The names are passed in lower case and expected in upper case. The descriptors refer to this
    // object's fields, so it must live until the WRITE is done.
    CallBuilder group() {
        CallBuilder b;
        b.chars("Every").chars("i1").ref(5, &i1).chars("i2").ref(7, &i2).chars("i4").ref(9, &i4);
        b.chars("i8").ref(11, &i8).chars("l1").ref(14, &l1).chars("l2").ref(15, &l2).chars("l4").ref(16, &l4);
        b.chars("l8").ref(17, &l8).chars("r4").ref(26, &r4).chars("r8").ref(48, &r8);
        b.chars("z8").ref(28, z8).chars("z16").ref(40, z16).chars("c").chars(c, 6).end();
        return b;
    }
};

// The styles differ only in the opening line, the closing line and the form of C. The blanks after
// the digits of R4 and R8 belong to the field and are compared. Each value is followed by a comma
// except the last one, C.
Records every_type_records(const char *open, const char *close, const char *c_value) {
    return {open,
            " I1      =   -3,",
            " I2      =    300,",
            " I4      =      123456,",
            " I8      =           -9000000000,",
            " L1      = T,",
            " L2      = F,",
            " L4      = T,",
            " L8      = F,",
            " R4      =   2.500000    ,",
            " R8      = -0.125000000000000     ,",
            " Z8      = (1.000000,-2.000000),",
            " Z16     = (0.500000000000000,4.00000000000000),",
            std::string(" C       = ") + c_value,
            close};
}

struct StyleCase {
    const char *label;
    NmlMode mode;
    Records expected;
};

TEST(NamelistWrite, EveryTypeInBothStylesAndDelimiters) {
    // The delimiter in use is doubled inside the string and the other is left alone: with
    // apostrophes the text becomes 'it''s" ', with quotes "it's"" ". Without a delimiter nothing
    // is doubled.
    const StyleCase cases[] = {
        {"older style", {}, every_type_records(" $EVERY", " $END", "'it''s\" '")},
        {"older style ignores DELIM", {.delim = '"'}, every_type_records(" $EVERY", " $END", "'it''s\" '")},
        {"standard, apostrophe", {.standard = true, .delim = '\''},
         every_type_records(" &EVERY", " /", "'it''s\" '")},
        {"standard, quote", {.standard = true, .delim = '"'}, every_type_records(" &EVERY", " /", "\"it's\"\" \"")},
        {"standard, none", {.standard = true, .delim = 0}, every_type_records(" &EVERY", " /", "it's\" ")},
    };
    for (const StyleCase &c : cases) {
        SCOPED_TRACE(c.label);
        NmlUnit unit;
        unit.open("", c.mode);
        EveryType v;
        ASSERT_EQ(unit.write(v.group()), 0);
        EXPECT_EQ(unit.records(), c.expected);
    }
}

TEST(NamelistWrite, WideTableWidensSmallIntegersAndReals) {
    NmlUnit unit;
    // Compared with the fields in every_type_records(), the flag widens INTEGER*1 from 5 columns
    // to 12 and REAL*4 from 15 to 16, and 0.5 gets an exponent.
    unit.open("", {.flags3 = rtl::f3::kWideIntegers});
    int8_t i1 = 5;
    float r4 = 0.5f;
    double r8 = 3.0;
    CallBuilder b;
    b.chars("W").chars("I1").ref(5, &i1).chars("R4").ref(26, &r4).chars("R8").ref(48, &r8).end();
    ASSERT_EQ(unit.write(b), 0);
    EXPECT_EQ(unit.records(), (Records{" $W", " I1      =           5,", " R4      =    5.000000E-01,",
                                       " R8      =        3.000000000000000", " $END"}));
}

TEST(NamelistWrite, ExactNamesKeepTheirCaseAndEndWithLowerCaseMarker) {
    NmlUnit unit;
    unit.open("");
    int32_t n = 1;
    CallBuilder b;
    b.chars("Grp").chars("nVal").ref(9, &n).end();
    // With this option the names are written as given rather than in upper case, and the end
    // marker becomes $end.
    ASSERT_EQ(unit.write(b, TVKRMD_CTL_NML_EXACT_NAMES), 0);
    EXPECT_EQ(unit.records(), (Records{" $Grp", " nVal    =           1", " $end"}));
}

TEST(NamelistWrite, NamePaddingReachesTheNextMultipleOfEight) {
    NmlUnit unit;
    unit.open("");
    int32_t n = 2;
    CallBuilder b;
    // A name is followed by at least one blank: eight letters already fill a multiple of eight, so
    // they are padded to 16, just as nine letters are.
    b.chars("G").chars("ABCDEFGH").ref(9, &n).chars("ABCDEFGHI").ref(9, &n).end();
    ASSERT_EQ(unit.write(b), 0);
    EXPECT_EQ(unit.records(), (Records{" $G", " ABCDEFGH        =           2,", " ABCDEFGHI       =           2",
                                       " $END"}));
}

TEST(NamelistWrite, RepeatCountsForRunsOfEqualSectionElements) {
    NmlUnit unit;
    unit.open("");
    int32_t a[7] = {4, 4, 4, 4, 4, -1, -1};
    int32_t contiguous[3] = {4, 4, 4};
    char names[3][2] = {{'a', 'b'}, {'a', 'b'}, {'c', 'd'}};
    CallBuilder b;
    // Runs of equal neighbours are folded into a count and written without the usual field
    // padding: five 4s become 5*4.
    b.chars("G").chars("A").section(9, a, {{1, 7, 4}});
    // The same kind of data described by array(), with a byte size and no bounds, is not folded:
    // three equal values come out as three full fields.
    b.chars("C").array(9, contiguous, sizeof contiguous);
    b.chars("S").char_section(&names[0][0], 2, {{1, 3, 2}}).end();
    ASSERT_EQ(unit.write(b), 0);
    EXPECT_EQ(unit.records(), (Records{" $G", " A       = 5*4, 2*-1,",
                                       " C       =           4,           4,           4,",
                                       " S       = 2*'ab', 'cd'", " $END"}));
}

TEST(NamelistWrite, ArraysBreakRecordsAtTheLineWidth) {
    NmlUnit unit;
    // The name and equals sign take 10 columns and each value with its comma 13, so two values
    // reach column 36. A third would pass 40 and starts a new record.
    unit.open("", {.width = 40});
    int32_t a[4] = {1, 2, 3, 4};
    CallBuilder b;
    b.chars("G").chars("A").section(9, a, {{1, 4, 4}}).end();
    ASSERT_EQ(unit.write(b), 0);
    EXPECT_EQ(unit.records(), (Records{" $G", " A       =           1,           2,", "            3,           4",
                                       " $END"}));
}

TEST(NamelistWrite, ComplexValueGetsRoomForBothParts) {
    // After the first value 30 columns are left: enough for w + 3 = 26,
    // not for the 41 the second value takes, which starts a new record.
    NmlUnit unit;
    unit.open("", {.width = 83});
    double z[2][2] = {{1.0 / 3.0, -2.0 / 3.0}, {1.0 / 3.0, -2.0 / 3.0}};
    CallBuilder b;
    b.chars("G").chars("Z").array(40, z, sizeof z).end();
    ASSERT_EQ(unit.write(b), 0);
    const Records records = unit.records();
    // The opening line, one record for each value and the closing line make four; if both values
    // shared a record there would be three.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1], " Z       = (0.333333333333333,-0.666666666666667),");
    EXPECT_EQ(records[2], "  (0.333333333333333,-0.666666666666667)");
    for (const std::string &r : records) EXPECT_LE(r.size(), 83u);
}

TEST(NamelistWrite, LongDelimitedStringContinuesInColumnOneInStandardMode) {
    char text[30];
    std::memset(text, 'x', sizeof text);
    // The first record has 12 columns before the text and so holds 8 of the 30 characters. The
    // older style starts each continuation with a blank and fits 19, leaving 3; standard mode uses
    // all 20 columns, leaving 2.
    const struct {
        bool standard;
        Records expected;
    } cases[] = {
        {false, {" $G", " T       = 'xxxxxxxx", " xxxxxxxxxxxxxxxxxxx", " xxx'", " $END"}},
        {true, {" &G", " T       = 'xxxxxxxx", "xxxxxxxxxxxxxxxxxxxx", "xx'", " /"}},
    };
    for (const auto &c : cases) {
        NmlUnit unit;
        unit.open("", {.standard = c.standard, .delim = '\'', .width = 20});
        CallBuilder b;
        b.chars("G").chars("T").chars(text, sizeof text).end();
        ASSERT_EQ(unit.write(b), 0);
        EXPECT_EQ(unit.records(), c.expected) << "standard " << c.standard;
    }
}

// Twelve bytes without padding; sizeof(Point) is the stride from one element of S to the next.
struct Point {
    int32_t k;
    float r[2];
};

// S, an array Point s(0:1), with components K and R(2).
CallBuilder point_group(Point *s) {
    // Returns the description without calling end(), so that the caller can append more variables;
    // the caller must then call end() before the WRITE.
    CallBuilder b;
    b.chars("G").chars("S").char_section(reinterpret_cast<char *>(s), sizeof(Point), {{0, 1, sizeof(Point)}});
    struct_begin(b, 2, 5);
    // The components are described once, for s[0]. The output for S(1) comes from the same
    // descriptors moved on by the stride of S.
    b.chars("K").ref(9, &s[0].k).chars("R").section(26, s[0].r, {{1, 2, 4}});
    struct_end(b);
    return b;
}

TEST(NamelistWrite, DerivedTypeComponentsUnderQualifiedNames) {
    // The reals of the first element are equal and those of the second differ, so the expected
    // records show R once folded as 2*3.000000 and once written out.
    Point s[2] = {{1, {3.0f, 3.0f}}, {2, {4.0f, 5.0f}}};
    NmlUnit unit;
    unit.open("", {.standard = true});
    CallBuilder b = point_group(s);
    // A plain variable after the structure checks that the qualified prefix ends with it: the name
    // is written as N alone.
    int32_t after = 9;
    b.chars("N").ref(9, &after).end();
    ASSERT_EQ(unit.write(b), 0);
    // The padding counts the component's own name, not its prefix.
    EXPECT_EQ(unit.records(), (Records{" &G", " S(0)%K       =           1,", " S(0)%R       = 2*3.000000    ,",
                                       " S(1)%K       =           2,",
                                       " S(1)%R       =   4.000000    ,   5.000000    ,",
                                       " N       =           9", " /"}));
}

TEST(NamelistWrite, NamesOnlyWritesNoValues) {
    NmlUnit unit;
    unit.open("");
    int32_t n = 1;
    double x = 2;
    CallBuilder b;
    b.chars("G").chars("N").ref(9, &n).chars("X").ref(48, &x).end();
    // The separating comma stays after each name but the last, even though no value is written.
    ASSERT_EQ(unit.write(b, TVKRMD_CTL_NML_NAMES_ONLY), 0);
    EXPECT_EQ(unit.records(), (Records{" $G", " N       =,", " X       =", " $END"}));
}

TEST(NamelistWrite, EmptyVariablesAreSkippedInStandardMode) {
    int32_t a[1] = {0};
    int32_t n = 3;
    for (bool standard : {false, true}) {
        NmlUnit unit;
        unit.open("", {.standard = standard});
        CallBuilder b;
        // An upper bound of 0 below the lower bound of 1 describes a section with no elements. The
        // older style still writes the name with nothing after the equals sign, while standard
        // mode leaves the variable out.
        b.chars("G").chars("E").section(9, a, {{1, 0, 4}}).chars("N").ref(9, &n).end();
        ASSERT_EQ(unit.write(b), 0);
        if (standard)
            EXPECT_EQ(unit.records(), (Records{" &G", " N       =           3", " /"}));
        else
            EXPECT_EQ(unit.records(), (Records{" $G", " E       =,", " N       =           3", " $END"}));
    }
}

TEST(NamelistWrite, FieldsThatNoRecordHoldsOverflow) {
    int32_t n = 1;
    NmlUnit unit;
    // An integer field takes 12 columns and its record starts with a blank, which makes 13. Moving
    // the value to a new record therefore cannot help, and the result is error 66.
    unit.open("", {.width = 12});
    CallBuilder b;
    b.chars("G").chars("N").ref(9, &n).end();
    EXPECT_EQ(unit.write(b, TVKRMD_CTL_IOSTAT), 66);
    NmlUnit narrow;
    // Here the opening line itself is too long: " $GROUP" needs 7 columns and the record has 4, so
    // the error comes without any variable in the group.
    narrow.open("", {.width = 4});
    CallBuilder long_group;
    long_group.chars("GROUP").end();
    EXPECT_EQ(narrow.write(long_group, TVKRMD_CTL_IOSTAT), 66);
}

TEST(NamelistWrite, FortranCarriageControlKeepsTheControlColumn) {
    NmlUnit unit;
    unit.open("", {.carriage = rtl::kCarriageFortran});
    int32_t n = 1;
    CallBuilder b;
    b.chars("G").chars("N").ref(9, &n).end();
    ASSERT_EQ(unit.write(b), 0);
    // Searches the raw bytes instead of splitting them into records, so the test fixes the leading
    // blank and the text but not how a record ends under this carriage control.
    const std::string all = unit.bytes();
    EXPECT_NE(all.find(" $G"), std::string::npos);
    EXPECT_NE(all.find(" N       =           1"), std::string::npos);
}

}  // namespace
}  // namespace tvkrmd::test
