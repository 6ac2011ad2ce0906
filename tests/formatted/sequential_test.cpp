// Formatted sequential WRITE and READ through the exported entries: record
// bytes (checked against gfortran where the rules coincide), items across
// _xmit calls, non-advancing I/O, $, padding, commas in numeric input, Q,
// literals, and the checks and errors of the statements.
#include "fmt_support.hpp"
#include "support/child_process.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;
using rtl::f1::kBlankNull;
using rtl::f2::kPadRecords;
using rtl::f2::kStandardMode;

// Runs a complete WRITE in one call, so the list in `b` must be closed with end(). sb[1] is
// nonzero while a statement waits for more items and must be zero again here, after a failure as
// well as after a success.
int32_t write_seq(FileUnit &u, uint32_t control, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_write_seq_fmt(sb, u.unit, control, b.d(), b.a(), f.arg(control));
    EXPECT_EQ(sb[1], 0u) << "the statement released its unit";
    return r;
}

// The READ counterpart of write_seq. The result is the IOSTAT value: 0, a positive error number,
// -1 at the end of the file or -2 at the end of a record. Without the matching control bits an
// error ends the process instead.
int32_t read_seq(FileUnit &u, uint32_t control, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_seq_fmt(sb, u.unit, control, b.d(), b.a(), f.arg(control));
}

// ---------------------------------------------------------------- WRITE

struct WriteCase {
    const char *format;
    // A plain function pointer, so the lambdas in the table can't capture; the values they pass
    // have to be constants at namespace scope.
    void (*items)(CallBuilder &);
    const char *expected;  // bytes on disk (gfortran's, with CR LF)
};

// The builder is given the addresses of these values and the statement reads them after the lambda
// has returned, so they must not be locals of the lambdas.
const int32_t kMinus17 = -17, kOne = 1, kTwo = 2, kThree = 3, kSeven = 7;
const double kPi = 3.14159, kDoubles[3] = {1.0, -2.5, 0.125};

// Some cases turn on position or on when the format stops. In (A,T10,A,TL3,A) "cd" fills columns
// 10 and 11, TL3 goes from 12 back to 9, and Z lands just before it. (I3) with three items starts
// the format again twice, with a new record each time. The colon stops output once no item is
// left, and Q uses up an item without writing a character.
const WriteCase kWriteCases[] = {
    {"()", [](CallBuilder &b) { b.end(); }, "\r\n"},
    {"(I5,A,F8.3)", [](CallBuilder &b) { b.ref(TVKRMD_TYPE_INT4, &kMinus17).chars("xy").ref(TVKRMD_TYPE_REAL8, &kPi).end(); },
     "  -17xy   3.142\r\n"},
    {"(3ES24.16)", [](CallBuilder &b) { b.array(TVKRMD_TYPE_REAL8, kDoubles, 24).end(); },
     "  1.0000000000000000E+00 -2.5000000000000000E+00  1.2500000000000000E-01\r\n"},
    {"(I3)", [](CallBuilder &b) { b.ref(TVKRMD_TYPE_INT4, &kOne).ref(TVKRMD_TYPE_INT4, &kTwo).ref(TVKRMD_TYPE_INT4, &kThree).end(); }, "  1\r\n  2\r\n  3\r\n"},
    {"(A,T10,A,TL3,A)", [](CallBuilder &b) { b.chars("ab").chars("cd").chars("Z").end(); }, "ab      Zcd\r\n"},
    {"('x=',I2,/,'y')", [](CallBuilder &b) { b.ref(TVKRMD_TYPE_INT4, &kSeven).end(); }, "x= 7\r\ny\r\n"},
    {"(I2,:,'never')", [](CallBuilder &b) { b.ref(TVKRMD_TYPE_INT4, &kOne).end(); }, " 1\r\n"},
    {"(Q,I2)", [](CallBuilder &b) { b.ref(TVKRMD_TYPE_INT4, &kOne).ref(TVKRMD_TYPE_INT4, &kTwo).end(); }, " 2\r\n"},
};

TEST(SequentialWrite, RecordBytesWithCompiledAndRuntimeFormats) {
    // The same table runs with a format compiled beforehand and with format text handed over at
    // run time. Both must give the same bytes.
    for (uint32_t control : {0u, uint32_t{TVKRMD_CTL_RUNTIME_FORMAT}}) {
        for (const WriteCase &c : kWriteCases) {
            FileUnit u;
            u.attach("");
            Format f(c.format);
            CallBuilder b;
            c.items(b);
            EXPECT_EQ(write_seq(u, control, b, f), 0) << c.format;
            EXPECT_EQ(u.bytes(), c.expected) << c.format << (control ? " (run-time text)" : "");
        }
    }
}

// Columns that positioning passes over are blanks, whatever the record
// buffer held from the records before; columns already written keep their
// text when the position moves back over them and forward again.
TEST(SequentialWrite, ColumnsPassedOverAreBlankAfterLongerRecords) {
    // One unit serves all the steps, so that its record buffer still holds the x's of a longer
    // record when a shorter one is built. A new unit for each step would hide stale text.
    FileUnit u;
    u.attach("");
    const std::string x30(30, 'x'), y12(12, 'y'), q20(20, 'q');
    struct Step {
        const char *format;
        std::vector<const char *> items;
        const char *record;
    };
    // In the (A12,TL10,...) step the position after twelve y's is 13; TL10 goes back to 3, 2X
    // moves to 5 and z replaces the fifth y. T20 then jumps from 6 to 20: columns 6 to 12 keep
    // their y's and 13 to 19 become blanks. The last step has no items, yet its 5X still makes a
    // record of five blanks.
    const Step steps[] = {
        {"(A)", {x30.c_str()}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"},
        {"(A1,10X,A1)", {"a", "b"}, "a          b\r\n"},
        {"(A)", {x30.c_str()}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"},
        {"(T15,A1)", {"c"}, "              c\r\n"},
        {"(A)", {x30.c_str()}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"},
        {"(A12,TL10,2X,A1,T20,A1)", {y12.c_str(), "z", "w"}, "yyyyzyyyyyyy       w\r\n"},
        {"(A20,/,A1,5X,A1)", {q20.c_str(), "r", "s"}, "qqqqqqqqqqqqqqqqqqqq\r\nr     s\r\n"},
        {"(A)", {x30.c_str()}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"},
        {"(5X)", {}, "     \r\n"},
    };
    std::string expected;
    for (const Step &step : steps) {
        Format f(step.format);
        CallBuilder b;
        for (const char *item : step.items) b.chars(item);
        b.end();
        EXPECT_EQ(write_seq(u, 0, b, f), 0) << step.format;
        expected += step.record;
    }
    EXPECT_EQ(u.bytes(), expected);
}

// The format position has to survive between calls. Item 1 is written by I2, item 2 by I3 in the
// same record, and item 3 starts the format again in a new record. The literal after it is still
// written, because output stops at the next data descriptor that has no item, not right after the
// last item.
TEST(SequentialWrite, ItemsAcrossXmitCallsKeepTheFormatPosition) {
    FileUnit u;
    u.attach("");
    Format f("(I2,' |',I3)");
    // The three calls share this block; it is what ties the _xmit calls to the statement that was
    // started.
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder first, second, last;
    first.ref(TVKRMD_TYPE_INT4, &kOne).more();
    second.ref(TVKRMD_TYPE_INT4, &kTwo).more();
    last.ref(TVKRMD_TYPE_INT4, &kThree).end();
    ASSERT_EQ(for_write_seq_fmt(sb, u.unit, 0, first.d(), first.a(), f.compiled), 0);
    // A nonzero sb[1] marks the statement as still open, because the first list ended with more()
    // and not end().
    ASSERT_NE(sb[1], 0u);
    ASSERT_EQ(for_write_seq_fmt_xmit(sb, second.d(), second.a()), 0);
    ASSERT_EQ(for_write_seq_fmt_xmit(sb, last.d(), last.a()), 0);
    EXPECT_EQ(sb[1], 0u);
    EXPECT_EQ(u.bytes(), " 1 |  2\r\n 3 |\r\n");
}

TEST(SequentialWrite, LongRecordGrowsTheBuffer) {
    FileUnit u;
    UnitSetup s;
    // The record written is 700 + 300 = 1000 characters against a record length of 16. It must
    // come out whole, neither cut nor split, and without error 66, which a fixed-length record
    // gives in the refusal cases below.
    s.recl = 16;
    u.attach("", s);
    Format f("(A,A)");
    std::string a(700, 'a'), b(300, 'b');
    CallBuilder items;
    items.chars(a.c_str()).chars(b.c_str()).end();
    ASSERT_EQ(write_seq(u, 0, items, f), 0);
    EXPECT_EQ(u.bytes(), a + b + "\r\n");
}

// ADVANCE='NO': the record stays pending and the next WRITE continues it.
TEST(SequentialWrite, NonAdvancingOutputContinuesInTheNextWrite) {
    FileUnit u;
    u.attach("", UnitSetup{.extra_flags2 = kStandardMode});
    Format a("(A)"), i("(I3)");
    char advance[] = "no  ";  // lower case with trailing blanks
    CallBuilder first;
    // With the ADVANCE bit set, the first item in the list is the ADVANCE= value and the data
    // items follow it. Without the bit, the same text would be written as data.
    first.chars(advance, 4).chars("abc").end();
    ASSERT_EQ(write_seq(u, TVKRMD_CTL_ADVANCE, first, a), 0);
    EXPECT_STREQ(advance, "no  ") << "the ADVANCE= value is only read";
    // The file is still empty: the pending record is held in memory, not written in part.
    EXPECT_EQ(u.bytes(), "");
    CallBuilder second;
    second.chars(advance, 4).chars("de").end();
    ASSERT_EQ(write_seq(u, TVKRMD_CTL_ADVANCE, second, a), 0);
    CallBuilder third;
    third.ref(TVKRMD_TYPE_INT4, &kSeven).end();
    // This WRITE has no ADVANCE bit, so it advances: it appends "  7" to the pending "abcde" and
    // ends the record.
    ASSERT_EQ(write_seq(u, 0, third, i), 0);
    EXPECT_EQ(u.bytes(), "abcde  7\r\n");
}

TEST(SequentialWrite, SlashEndsANonAdvancingRecordAndKeepsItPending) {
    FileUnit u;
    u.attach("", UnitSetup{.extra_flags2 = kStandardMode});
    Format f("(A/A)"), g("(A)");
    CallBuilder first;
    // ADVANCE='NO' holds back just the last record of the statement. The slash completes "ab" with
    // its line end, and "cd" stays pending until the second WRITE adds "ef" to it.
    first.chars("NO").chars("ab").chars("cd").end();
    ASSERT_EQ(write_seq(u, TVKRMD_CTL_ADVANCE, first, f), 0);
    EXPECT_EQ(u.bytes(), "ab\r\n");
    CallBuilder second;
    second.chars("ef").end();
    ASSERT_EQ(write_seq(u, 0, second, g), 0);
    EXPECT_EQ(u.bytes(), "ab\r\ncdef\r\n");
}

TEST(SequentialWrite, InvalidAdvanceValueIsRefused) {
    // The value must be a whole keyword: an abbreviation or a longer word that starts with one is
    // refused. The check comes before any output, so the file stays empty.
    for (const char *value : {"MAYBE", "N", "", "YESS"}) {
        FileUnit u;
        u.attach("");
        Format f("(A)");
        CallBuilder b;
        b.chars(value).chars("x").end();
        EXPECT_EQ(write_seq(u, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_ADVANCE, b, f), 48) << value;
        EXPECT_EQ(u.bytes(), "") << value;
    }
}

// $ ends the record without its line end; in the compatibility record
// format the record is held back and the next WRITE of the unit goes on in
// it; with FORTRAN carriage control the record's control character becomes
// the prompt form.
TEST(SequentialWrite, DollarPrompts) {
    struct Case {
        const char *what;
        UnitSetup setup;
        const char *prompt_text;
        const char *after_prompt;
        const char *after_line;
    } cases[] = {
        {"list carriage control", UnitSetup{}, "Name? ", "Name? ", "Name? x\r\n"},
        {"compatibility record format", UnitSetup{.extra_flags2 = rtl::f2::kCompatRecordFormat}, "Name? ", "",
         "Name? x\r\n"},
        {"FORTRAN carriage control", UnitSetup{.carriage = rtl::kCarriageFortran}, " Name? ", "Name? ",
         "Name? \nx\r"},
    };
    for (const Case &c : cases) {
        FileUnit u;
        u.attach("", c.setup);
        Format prompt("(A,$)"), line("(A)");
        CallBuilder first, second;
        first.chars(c.prompt_text).end();
        // Under FORTRAN carriage control the first character of a record is taken as control and
        // not printed, so a blank goes in front. For a normal line that blank becomes a line feed
        // before the text and a carriage return after it, hence "\nx\r"; the prompt gets neither.
        second.chars(c.setup.carriage == rtl::kCarriageFortran ? " x" : "x").end();
        ASSERT_EQ(write_seq(u, 0, first, prompt), 0) << c.what;
        // Looking between the two WRITEs is what tells the cases apart: in the compatibility
        // format nothing has reached the file yet, in the other two the prompt is already there.
        EXPECT_EQ(u.bytes(), c.after_prompt) << c.what;
        ASSERT_EQ(write_seq(u, 0, second, line), 0) << c.what;
        EXPECT_EQ(u.bytes(), c.after_line) << c.what;
    }
}

TEST(SequentialWrite, OutputConversionErrorIsReturnedAtCompletion) {
    FileUnit u;
    u.attach("");
    Format f("(I2,I2)");
    const int32_t big = 12345;
    CallBuilder b;
    b.ref(TVKRMD_TYPE_INT4, &big).ref(TVKRMD_TYPE_INT4, &kOne).end();
    // 12345 does not fit in I2, so the field is filled with asterisks and the statement goes on to
    // the next item. Error 63 is returned at the end, unlike the errors in the next test, which
    // refuse or break off the statement.
    EXPECT_EQ(write_seq(u, TVKRMD_CTL_IOSTAT, b, f), 63);
    EXPECT_EQ(u.bytes(), "** 1\r\n") << "the record is complete";
}

struct RefusedCase {
    const char *what;
    UnitSetup setup;
    const char *format;
    uint32_t control;
    int expected;
};

TEST(SequentialWrite, ChecksAndFormatErrorsReturnTheirIostat) {
    const char *tag = "x";
    // The first three fail on the connection, before the format matters. ('a') has no descriptor
    // that could take the item, so starting it again would never end; 60 stops that. In the last
    // case A8 needs 8 columns in a record fixed at 4.
    const RefusedCase cases[] = {
        {"read-only unit", UnitSetup{.extra_flags1 = rtl::f1::kReadOnly}, "(A)", 0, 47},
        {"direct unit", direct_setup(10), "(A)", 0, 31},
        {"unformatted unit", UnitSetup{.formatted = false}, "(A)", 0, 31},
        {"syntax error in run-time format", UnitSetup{}, "(A", TVKRMD_CTL_RUNTIME_FORMAT, 62},
        {"format without data descriptor", UnitSetup{}, "('a')", 0, 60},
        {"I with a character item", UnitSetup{}, "(I4)", 0, 61},
        {"field past a fixed record", UnitSetup{.rec_type = rtl::kRecFixed, .carriage = rtl::kCarriageNone,
                                                .recl = 4}, "(A8)", 0, 66},
    };
    for (const RefusedCase &c : cases) {
        FileUnit u;
        u.attach("", c.setup);
        tvkrmd_format_text text{static_cast<int32_t>(std::strlen(c.format)), 0, c.format};
        uint8_t *compiled = nullptr;
        // "(A" cannot be compiled beforehand, so it is passed as text and its syntax error, 62,
        // comes from the WRITE itself. The other formats must compile, since their errors are
        // expected from the statement and not from the compiler.
        if (!(c.control & TVKRMD_CTL_RUNTIME_FORMAT)) {
            ASSERT_EQ(rtl::for__fmt_compile(&text, &compiled), 0u) << c.what;
        }
        // The statement tells the two forms apart by the run-time bit in its control word, so this
        // choice has to agree with that bit.
        const void *format = compiled ? static_cast<const void *>(compiled) : &text;
        CallBuilder b;
        b.chars(tag).end();
        uintptr_t sb[3] = {0, 0, 0};
        EXPECT_EQ(for_write_seq_fmt(sb, u.unit, TVKRMD_CTL_IOSTAT | c.control, b.d(), b.a(), format), c.expected)
            << c.what;
        // A refused statement must also let go of its unit, or a later statement would find it in
        // use.
        EXPECT_EQ(sb[1], 0u) << c.what;
        rtl::for__fmt_free(compiled);
    }
}

TEST(SequentialWrite, OverflowWithoutIostatIsReported) {
    FileUnit u;  // in the parent, whose scratch directory outlives the child's exit
    // With no IOSTAT bit the error ends the process, so the WRITE runs in a child and the parent
    // checks the exit code and the message.
    auto result = run_in_child([&] {
        u.attach("", UnitSetup{.rec_type = rtl::kRecFixed, .carriage = rtl::kCarriageNone, .recl = 4});
        Format f("(A8)");
        CallBuilder b;
        b.chars("abcdefgh").end();
        uintptr_t sb[3] = {0, 0, 0};
        for_write_seq_fmt(sb, u.unit, 0, b.d(), b.a(), f.compiled);
    });
    EXPECT_EQ(result.exit_code, severe_exit_code(66));
    // Looks for the start of the message alone; what follows the unit number is not compared.
    EXPECT_NE(result.err.find("forrtl: severe (66): output statement overflows record, unit 10"),
              std::string::npos)
        << result.err;
}

// ---------------------------------------------------------------- READ

struct ReadIntCase {
    const char *what;
    const char *content;
    const char *format;
    uint32_t flags1, flags2, control;
    int expected_result;
    // A `b` of -1 also means that the statement gets a single item.
    int32_t a, b;  // values expected in the two items
};

TEST(SequentialRead, FieldsPaddingAndCommas) {
    // With blanks read as zeros, "12" padded to four columns is 1200. In "12,34" the comma ends
    // the first I5 after two characters and the next field starts behind it; in "1,,2" the second
    // field is empty and gives 0. T5 takes 7 from column 5, then T1 goes back and I3 reads "  5".
    // Q stores 4, the characters left after 2X. At the end of the file the item keeps its -1,
    // whereas an invalid character leaves 0 in it.
    const ReadIntCase cases[] = {
        {"padded short record", "123\r\n", "(I5)", kBlankNull, kPadRecords, 0, 0, 123, -1},
        {"short record outside standard mode", "123\r\n", "(I5)", 0, 0, 0, 0, 123, -1},
        {"short record, standard mode, no padding", "123\r\n", "(I5)", kBlankNull, kStandardMode, 0, 67, -1, -1},
        {"commas end numeric fields", "12,34\r\n", "(I5,I5)", 0, 0, 0, 0, 12, 34},
        {"empty field between commas", "1,,2\r\n", "(I3,I3)", 0, 0, 0, 0, 1, 0},
        {"BZ from the unit: padded blanks count as zeros", "12\r\n", "(I4)", 0, kPadRecords, 0, 0, 1200, -1},
        {"record after a slash", "1\r\n22\r\n", "(I2/I2)", 0, 0, 0, 0, 1, 22},
        {"T back over the record", "  5 7\r\n", "(T5,I1,T1,I3)", 0, 0, 0, 0, 7, 5},
        {"Q counts what is left", "abcdef\r\n", "(2X,Q,I2)", 0, 0, 0, 0, 4, -1},
        {"literal skips its width", "xyz 42\r\n", "('abc',I3)", 0, 0, 0, 0, 42, -1},
        {"end of file", "", "(I2)", 0, 0, TVKRMD_CTL_END, -1, -1, -1},
        {"invalid character", "1x\r\n", "(I2)", 0, 0, 0, 64, 0, -1},
    };
    for (const ReadIntCase &c : cases) {
        FileUnit u;
        u.attach(c.content, UnitSetup{.extra_flags1 = c.flags1, .extra_flags2 = c.flags2});
        Format f(c.format);
        // Both start at -1, so an item that the statement never stores into shows up as unchanged.
        int32_t a = -1, b = -1;
        CallBuilder items;
        items.ref(TVKRMD_TYPE_INT4, &a);
        // Passing the second item in a one-item case would start the format again and ask for
        // another record, which changes the result.
        if (c.b != -1) items.ref(TVKRMD_TYPE_INT4, &b);
        items.end();
        EXPECT_EQ(read_seq(u, TVKRMD_CTL_IOSTAT | c.control, items, f), c.expected_result) << c.what;
        EXPECT_EQ(a, c.a) << c.what;
        EXPECT_EQ(b, c.b) << c.what;
    }
}

TEST(SequentialRead, RecordsFollowOneAnotherAcrossStatements) {
    FileUnit u;
    // The second line ends in a line feed alone and must still count as a record. Reading "last"
    // with A3 gives "las", and the remaining t is dropped with its record, so the fourth READ
    // meets the end of the file.
    u.attach("abc\r\ndef\nlast\r\n");
    Format f("(A3)");
    for (const char *expected : {"abc", "def", "las"}) {
        char got[4] = {};
        CallBuilder b;
        b.chars(got, 3).end();
        ASSERT_EQ(read_seq(u, 0, b, f), 0);
        EXPECT_STREQ(got, expected);
    }
    char got[4] = {};
    CallBuilder b;
    b.chars(got, 3).end();
    EXPECT_EQ(read_seq(u, TVKRMD_CTL_END, b, f), -1);
}

TEST(SequentialRead, NonAdvancingInputLeavesTheRestOfTheRecord) {
    FileUnit u;
    u.attach("abcdef\r\nnext\r\n", UnitSetup{.extra_flags2 = kStandardMode | kPadRecords});
    Format two("(A2)"), three("(A3)");
    char a[3] = {}, b[4] = {}, c[4] = {};
    CallBuilder first, second, third;
    first.chars("NO").chars(a, 2).end();
    second.chars(b, 3).end();
    third.chars(c, 3).end();
    // The non-advancing READ stops after "ab". The next one goes on with "cde" and, since it
    // advances, skips the f, so the third starts at "next".
    ASSERT_EQ(read_seq(u, TVKRMD_CTL_ADVANCE, first, two), 0);
    ASSERT_EQ(read_seq(u, 0, second, three), 0);
    ASSERT_EQ(read_seq(u, 0, third, three), 0);
    EXPECT_STREQ(a, "ab");
    EXPECT_STREQ(b, "cde");
    EXPECT_STREQ(c, "nex") << "an advancing READ consumed the rest of the first record";
}

// In standard-conforming mode a WRITE drops what a non-advancing READ left
// of its record: the output follows that record.
TEST(SequentialRead, WriteAfterNonAdvancingReadFollowsTheRecord) {
    FileUnit u;
    u.attach("abcdef\r\nlonger\r\n", UnitSetup{.extra_flags2 = kStandardMode});
    Format two("(A2)"), line("(A)");
    char a[3] = {};
    CallBuilder r, w;
    r.chars("NO").chars(a, 2).end();
    w.chars("XY").end();
    ASSERT_EQ(read_seq(u, TVKRMD_CTL_ADVANCE, r, two), 0);
    ASSERT_EQ(write_seq(u, 0, w, line), 0);
    // The first record takes 8 bytes with its line end, and "XY\r\n" goes over the 4 bytes after
    // it, "long". What is left of the second record is "er" and its line end, which the READ below
    // finds.
    EXPECT_EQ(u.bytes().substr(0, 12), "abcdef\r\nXY\r\n");
    char b[3] = "??";
    CallBuilder next;
    next.chars(b, 2).end();
    EXPECT_EQ(read_seq(u, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END, next, line), 0);
    EXPECT_STREQ(b, "er") << "the next READ reads the file after the record written, not the pending one";
}

// SIZE= with EOR=: the short record is padded, SIZE= counts what was there.
TEST(SequentialRead, SizeAndEndOfRecord) {
    FileUnit u;
    u.attach("123\r\nxy\r\n", UnitSetup{.extra_flags2 = kStandardMode | kPadRecords});
    Format f("(A5)");
    char s[6] = "?????";
    int32_t size = -7;
    CallBuilder b;
    // The order of the leading items is fixed: the ADVANCE= value, then the SIZE= variable, then
    // the data. The record has three of the five characters A5 asks for, so SIZE= gets 3, two
    // blanks fill the item and the result is -2.
    b.chars("NO").ref(TVKRMD_TYPE_INT4, &size).chars(s, 5).end();
    EXPECT_EQ(read_seq(u, TVKRMD_CTL_ADVANCE | TVKRMD_CTL_SIZE | TVKRMD_CTL_EOR, b, f), -2);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(s, "123  ");
    char next[3] = {};
    CallBuilder after;
    after.chars(next, 2).end();
    Format g("(A2)");
    ASSERT_EQ(read_seq(u, 0, after, g), 0);
    EXPECT_STREQ(next, "xy") << "the end of record finished the record";
}

TEST(SequentialRead, SizeCountsTheCommaAndEndsInItsOwnWidth) {
    FileUnit u;
    u.attach("12,345\r\n", UnitSetup{.extra_flags2 = kStandardMode | kPadRecords});
    Format f("(I4,I3)");
    int32_t a = 0, b = 0;
    // A two-byte variable, described to the library as INT2, so the count has to be stored in that
    // width.
    int16_t size = -1;
    CallBuilder items;
    items.chars("NO").ref(TVKRMD_TYPE_INT2, &size).ref(TVKRMD_TYPE_INT4, &a).ref(TVKRMD_TYPE_INT4, &b).end();
    ASSERT_EQ(read_seq(u, TVKRMD_CTL_ADVANCE | TVKRMD_CTL_SIZE, items, f), 0);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 345);
    // I4 takes "12" and the comma that ends it, 3 characters, and I3 takes "345": 3 + 3 = 6.
    EXPECT_EQ(size, 6);
}

TEST(SequentialRead, NonAdvancingShortRecordWithoutPaddingIsEndOfRecord) {
    FileUnit u;
    u.attach("12\r\n", UnitSetup{.extra_flags2 = kStandardMode});
    Format f("(I4)");
    int32_t a = 0;
    CallBuilder items;
    items.chars("NO").ref(TVKRMD_TYPE_INT4, &a).end();
    // The same shortage gives 67 in an advancing READ, as the table above shows. A non-advancing
    // one reports the end of the record, -2, instead.
    EXPECT_EQ(read_seq(u, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_ADVANCE, items, f), -2);
}

}  // namespace
