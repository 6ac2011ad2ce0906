// Formatted direct-access READ and WRITE and REWRITE through the exported
// entries: record bytes (as gfortran writes them), record numbers, the
// associated variable, overflow, and REWRITE of direct and sequential
// records.
#include "fmt_support.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

// Runs one complete direct WRITE. The three status words start at zero on each call, so nothing
// carries over between statements, and the call list in b must already be closed with end(). The
// same control word picks the form of the format argument and goes to the entry, so the two agree.
// The result is 0 or the error number that the tests compare.
int32_t write_dir(FileUnit &u, uint32_t control, int32_t rec, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_dir_fmt(sb, u.unit, control, b.d(), b.a(), rec, f.arg(control));
}

int32_t read_dir(FileUnit &u, uint32_t control, int32_t rec, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_dir_fmt(sb, u.unit, control, b.d(), b.a(), rec, f.arg(control));
}

int32_t rewrite(FileUnit &u, uint32_t control, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_rewrite_fmt(sb, u.unit, control, b.d(), b.a(), f.arg(control));
}

// Record 2 is written before record 1, so placement must follow the record number and not the
// order of the calls. With a length of 10, record n starts at byte (n - 1) * 10: "second" lands at
// byte 10 with 4 blanks after it, "first" at byte 0 with 5.
TEST(DirectFormatted, RecordsAreBlankPaddedToTheRecordLength) {
    FileUnit u;
    u.attach("", direct_setup(10));
    Format f("(A)");
    CallBuilder second, first;
    second.chars("second").end();
    first.chars("first").end();
    ASSERT_EQ(write_dir(u, 0, 2, second, f), 0);
    ASSERT_EQ(write_dir(u, 0, 1, first, f), 0);
    EXPECT_EQ(u.bytes(), "first     second    ");

    // One byte more than the item, zeroed, so that the six characters read end in a null for
    // EXPECT_STREQ.
    char got[7] = {};
    CallBuilder r;
    r.chars(got, 6).end();
    ASSERT_EQ(read_dir(u, 0, 2, r, f), 0);
    EXPECT_STREQ(got, "second");
}

// One statement starts at record 2 and the slash carries it into record 3, so 7 fills bytes 4 to 7
// and 8 fills bytes 8 to 11.
TEST(DirectFormatted, SlashWritesAndReadsConsecutiveRecords) {
    FileUnit u;
    u.attach("", direct_setup(4));
    Format f("(I4/I4)");
    const int32_t a = 7, b = 8;
    CallBuilder w;
    w.ref(TVKRMD_TYPE_INT4, &a).ref(TVKRMD_TYPE_INT4, &b).end();
    ASSERT_EQ(write_dir(u, 0, 2, w, f), 0);
    // Record 1 was never written and reads as null bytes. They are built with a count because a
    // plain literal would end at its first null.
    EXPECT_EQ(u.bytes(), std::string(4, '\0') + "   7   8");
    int32_t x = 0, y = 0;
    CallBuilder r;
    r.ref(TVKRMD_TYPE_INT4, &x).ref(TVKRMD_TYPE_INT4, &y).end();
    ASSERT_EQ(read_dir(u, 0, 2, r, f), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST(DirectFormatted, RecordNumberChecksAndMissingRecords) {
    struct Case {
        const char *what;
        bool write;
        int32_t rec;
        int32_t max_records;
        int expected;
    } cases[] = {
        {"write record 0", true, 0, 0, 25},
        {"read record -1", false, -1, 0, 25},
        {"write above the maximum", true, 4, 3, 25},
        {"read a record beyond the file", false, 3, 0, 36},
    };
    for (const Case &c : cases) {
        FileUnit u;
        u.attach("abcd", direct_setup(4));
        // A maximum of 0 sets no upper limit: reading record 3 under it must give 36 for the
        // absent record and not 25 for a bad number. With a maximum of 3, record 4 is out of
        // range.
        u.lub()->max_records = c.max_records;
        Format f("(A4)");
        char s[5] = "....";
        CallBuilder b;
        b.chars(s, 4).end();
        // The IOSTAT bit makes the error come back as a return value; without it the error would
        // end the test process.
        int32_t r = c.write ? write_dir(u, TVKRMD_CTL_IOSTAT, c.rec, b, f)
                            : read_dir(u, TVKRMD_CTL_IOSTAT, c.rec, b, f);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_EQ(u.bytes(), "abcd") << c.what;
    }
}

TEST(DirectFormatted, FieldPastTheRecordOverflows) {
    FileUnit u;
    u.attach("", direct_setup(10));
    Format f("(A12)");
    CallBuilder b;
    // The width counts here and not the item: A12 puts 11 blanks before "x" and so needs 12
    // columns of a 10-byte record.
    b.chars("x").end();
    EXPECT_EQ(write_dir(u, TVKRMD_CTL_IOSTAT, 1, b, f), 66);
    EXPECT_EQ(u.bytes(), "") << "nothing is written";
}

TEST(DirectFormatted, StatementsOnOtherUnitsAreRefused) {
    struct Case {
        const char *what;
        UnitSetup setup;
        int expected;
    } cases[] = {
        {"keyed unit", UnitSetup{.rec_type = rtl::kRecFixed, .recl = 8,
                                 .extra_flags1 = rtl::f1::kDirect | rtl::f1::kKeyed}, 31},
        {"read-only unit", UnitSetup{.rec_type = rtl::kRecFixed, .recl = 8,
                                     .extra_flags1 = rtl::f1::kDirect | rtl::f1::kReadOnly}, 47},
        {"unformatted unit", UnitSetup{.formatted = false, .rec_type = rtl::kRecFixed, .recl = 8,
                                       .extra_flags1 = rtl::f1::kDirect}, 31},
        {"compatibility format on a sequential unit",
         UnitSetup{.rec_type = rtl::kRecFixed, .recl = 8, .extra_flags2 = rtl::f2::kCompatRecordFormat}, 554},
    };
    for (const Case &c : cases) {
        FileUnit u;
        u.attach("", c.setup);
        Format f("(A)");
        CallBuilder b;
        b.chars("x").end();
        EXPECT_EQ(write_dir(u, TVKRMD_CTL_IOSTAT, 1, b, f), c.expected) << c.what;
    }
}

// DEFINE FILE's associated variable names the record after the last one
// transferred.
TEST(DirectFormatted, AssociatedVariableHoldsTheNextRecord) {
    FileUnit u;
    u.attach("", direct_setup(4));
    // The library stores through this pointer, so the variable must have the size that assoc_type
    // states and must outlive the statements.
    int16_t next = 0;
    u.lub()->assoc_var = &next;
    u.lub()->assoc_type = 7;  // INTEGER*2
    Format one("(A)"), two("(A/A)");
    CallBuilder b;
    b.chars("ab").end();
    ASSERT_EQ(write_dir(u, 0, 3, b, one), 0);
    EXPECT_EQ(next, 4);
    CallBuilder c;
    c.chars("ab").chars("cd").end();
    ASSERT_EQ(write_dir(u, 0, 1, c, two), 0);
    // The slash makes this statement write records 1 and 2, so the variable goes back from 4 to 3:
    // it follows the last transfer, not the highest record.
    EXPECT_EQ(next, 3);
    char s[3] = {};
    CallBuilder r;
    r.chars(s, 2).end();
    ASSERT_EQ(read_dir(u, 0, 2, r, one), 0);
    EXPECT_STREQ(s, "cd");
    EXPECT_EQ(next, 3);
}

// REWRITE takes no record number and relies on the read before it. Record 2 covers bytes 4 to 7,
// where "XY" is padded to four bytes and both neighbours stay as they were.
TEST(Rewrite, DirectRecordJustRead) {
    FileUnit u;
    u.attach("aaaabbbbcccc", direct_setup(4));
    Format f("(A)");
    char s[5] = {};
    CallBuilder r;
    r.chars(s, 4).end();
    ASSERT_EQ(read_dir(u, 0, 2, r, f), 0);
    CallBuilder w;
    w.chars("XY").end();
    ASSERT_EQ(rewrite(u, 0, w, f), 0);
    EXPECT_EQ(u.bytes(), "aaaaXY  cccc");
}

// In the compatibility record format a DIRECT unit is also read
// sequentially; REWRITE then replaces the record just read.
TEST(Rewrite, AfterASequentialReadOfADirectUnit) {
    FileUnit u;
    // The length of 6 covers four characters and the CR LF after them, as each record lies in the
    // file below.
    UnitSetup s = direct_setup(6);
    s.extra_flags2 = rtl::f2::kCompatRecordFormat;
    u.attach("aaaa\r\nbbbb\r\ncccc\r\n", s);
    Format f("(A)");
    char got[5] = {};
    CallBuilder r;
    r.chars(got, 4).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_read_seq_fmt(sb, u.unit, 0, r.d(), r.a(), f.compiled), 0);
    // The second read fills the same buffer, so "bbbb" shows that the position moved on and that
    // record 2 is the one REWRITE replaces.
    ASSERT_EQ(for_read_seq_fmt(sb, u.unit, 0, r.d(), r.a(), f.compiled), 0);
    EXPECT_STREQ(got, "bbbb");
    CallBuilder w;
    w.chars("XY").end();
    ASSERT_EQ(rewrite(u, 0, w, f), 0);
    EXPECT_EQ(u.bytes(), "aaaa\r\nXY  \r\ncccc\r\n");
}

// A unit that is neither DIRECT nor SEQUENTIAL by its OPEN (keyed access)
// has its record replaced in place.
TEST(Rewrite, SequentialRecordJustReadKeepsItsLength) {
    FileUnit u;
    // The second record ends in LF alone and the others in CR LF, so the rewrite must keep the
    // terminator it finds as well as the six characters before it.
    u.attach("first\r\nsecond\nthird\r\n");
    Format f("(A)");
    char s[7] = {};
    CallBuilder r1, r2;
    r1.chars(s, 6).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_read_seq_fmt(sb, u.unit, 0, r1.d(), r1.a(), f.compiled), 0);
    ASSERT_EQ(for_read_seq_fmt(sb, u.unit, 0, r1.d(), r1.a(), f.compiled), 0);
    EXPECT_STREQ(s, "second");
    CallBuilder w;
    w.chars("XY").end();
    ASSERT_EQ(rewrite(u, 0, w, f), 0);
    EXPECT_EQ(u.bytes(), "first\r\nXY    \nthird\r\n");

    CallBuilder longer;
    longer.chars("much too long").end();
    // Reading goes on with the record after the rewritten one. "third" has five characters, so the
    // six-character item receives a blank at its end.
    ASSERT_EQ(for_read_seq_fmt(sb, u.unit, 0, r1.d(), r1.a(), f.compiled), 0);
    EXPECT_STREQ(s, "third ");
    EXPECT_EQ(rewrite(u, TVKRMD_CTL_IOSTAT, longer, f), 66);
    EXPECT_EQ(u.bytes(), "first\r\nXY    \nthird\r\n") << "a longer record would overwrite the next one";
}

TEST(Rewrite, Refusals) {
    {
        uintptr_t sb[3] = {0, 0, 0};
        Format f("(A)");
        CallBuilder b;
        b.chars("x").end();
        EXPECT_EQ(for_rewrite_fmt(sb, 42, TVKRMD_CTL_IOSTAT, b.d(), b.a(), f.compiled), 53) << "unit not connected";
    }
    FileUnit ro;
    ro.attach("abcd", UnitSetup{.rec_type = rtl::kRecFixed, .recl = 4,
                                .extra_flags1 = rtl::f1::kDirect | rtl::f1::kReadOnly});
    Format f("(A)");
    CallBuilder b;
    b.chars("x").end();
    EXPECT_EQ(rewrite(ro, TVKRMD_CTL_IOSTAT, b, f), 47);
    FileUnit sequential;
    // The units of this test are connected at the same time, so each needs a number of its own,
    // set before attach.
    sequential.unit = 12;
    sequential.attach("abc\r\n", UnitSetup{.extra_flags1 = 1u << 11});  // ACCESS='SEQUENTIAL'
    // Neither this unit nor the read-only one has been read, yet they give 31 and 47 and not 53:
    // the access checks come before the check for a current record.
    EXPECT_EQ(rewrite(sequential, TVKRMD_CTL_IOSTAT, b, f), 31) << "mixed file access modes";
    FileUnit fresh;
    fresh.unit = 11;
    fresh.attach("abc\r\n");
    EXPECT_EQ(rewrite(fresh, TVKRMD_CTL_IOSTAT, b, f), 53) << "no record has been read";
}

}  // namespace
