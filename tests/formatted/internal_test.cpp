// Formatted internal READ and WRITE, ENCODE and DECODE through the exported
// entries: scalar and array internal files, record limits, copy-back on
// errors, padding by mode, and the error reports naming the internal file.
#include "fmt_support.hpp"
#include "support/child_process.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

// Runs one internal WRITE. There is no unit number: the first item in b is the internal file, and
// the values follow it. The second status word must be zero after the call, on errors too. That
// check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
int32_t write_int(uint32_t control, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_write_int_fmt(sb, control, b.d(), b.a(), f.arg(control));
    EXPECT_EQ(sb[1], 0u);
    return r;
}

// The reading counterpart of write_int: the first item is the text to read from, the later ones
// receive the values, and the same rule holds for the second status word.
int32_t read_int(uint32_t control, const CallBuilder &b, const Format &f) {
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_read_int_fmt(sb, control, b.d(), b.a(), f.arg(control));
    EXPECT_EQ(sb[1], 0u);
    return r;
}

// The call of the worked example: WRITE (C, '(F8.3)') X, C a CHARACTER*12.
TEST(InternalWrite, RuntimeFormatIntoACharacterScalar) {
    char c[13] = "############";
    double x = 3.14159;
    const signed char desc[] = {56, 4, 48, 3, 1, 0};
    // The argument list is made of 32-bit words, so an address is split with its low half first.
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined, and it goes unused on 32-bit targets.
    auto lo = [](const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    [[maybe_unused]] auto hi = [](const void *p) { return static_cast<uint32_t>(uint64_t(reinterpret_cast<uintptr_t>(p)) >> 32); };
#if UINTPTR_MAX > 0xFFFFFFFFu
#define ADDRESS_WORDS(p) lo(p), hi(p)
#else
#define ADDRESS_WORDS(p) lo(p)
#endif
    // The length of C comes first, then the address of C and the address of X: five words with
    // 64-bit pointers, three with 32-bit ones.
    const uint32_t args[] = {12, ADDRESS_WORDS(c), ADDRESS_WORDS(&x)};
    tvkrmd_format_text text{6, 0, "(F8.3)"};
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_write_int_fmt(sb, 0x8, desc, args, &text), 0);
    // F8.3 fills columns 1 to 8 and blanks replace the last four '#', so the whole record is
    // written and not just the field.
    EXPECT_STREQ(c, "   3.142    ");
}

TEST(InternalWrite, ArrayElementsAreRecords) {
    char arr[13] = "zzzzzzzzzzzz";  // CHARACTER*4 ARR(3)
    Format f("(A/A)");
    CallBuilder b;
    // The 12 is the size of the whole array in bytes and the 4 is one element, which gives three
    // records. The format uses two of them.
    b.char_array(arr, 12, 4).chars("ab").chars("cd").end();
    ASSERT_EQ(write_int(0, b, f), 0);
    EXPECT_STREQ(arr, "ab  cd  zzzz") << "records never reached keep their contents (as gfortran)";

    const int32_t v[3] = {1, 22, 333};
    Format g("(I4)");
    CallBuilder r;
    r.char_array(arr, 12, 4).array(TVKRMD_TYPE_INT4, v, 12).end();
    ASSERT_EQ(write_int(0, r, g), 0);
    EXPECT_STREQ(arr, "   1  22 333") << "reversion starts the next element";
}

TEST(InternalWrite, TooManyRecordsKeepsWhatWasWritten) {
    char c[11] = "XXXXXXXXXX";  // CHARACTER*10
    Format f("(A5/A5)");
    CallBuilder b;
    b.chars(c, 10).chars("hello").chars("world").end();
    // A scalar is a single record, so the slash asks for a second one that does not exist. The
    // first is still copied back, padded to ten characters, and "world" appears nowhere.
    EXPECT_EQ(write_int(TVKRMD_CTL_IOSTAT, b, f), 27);
    EXPECT_STREQ(c, "hello     ");
}

TEST(InternalWrite, FieldPastTheRecordOverflows) {
    char c[5] = "....";
    Format f("(I2,I4)");
    const int32_t one = 1, two = 2;
    CallBuilder b;
    // I2 fills columns 1 and 2, and I4 would then end at column 6 of a 4-character record.
    b.chars(c, 4).ref(TVKRMD_TYPE_INT4, &one).ref(TVKRMD_TYPE_INT4, &two).end();
    EXPECT_EQ(write_int(TVKRMD_CTL_IOSTAT, b, f), 66);
    EXPECT_STREQ(c, " 1  ") << "the work buffer is copied back before the error returns";
}

TEST(InternalWrite, OverflowReportNamesTheInternalFile) {
    // Without the IOSTAT bit the error prints its report and ends the process, so the statement
    // runs in a child whose exit code and error output can be examined.
    auto result = run_in_child([] {
        char c[4] = "...";
        Format f("(A5)");
        CallBuilder b;
        b.chars(c, 3).chars("abcde").end();
        write_int(0, b, f);
    });
    EXPECT_EQ(result.exit_code, severe_exit_code(66));
    EXPECT_NE(result.err.find("output statement overflows record, unit -5, file Internal Formatted Write"),
              std::string::npos)
        << result.err;
}

// ENCODE (12, '(...)', BUF): the internal file is a 12-byte array.
TEST(Encode, RecordIsTheByteCount) {
    char buf[13] = "############";
    Format wide("(A20)");
    CallBuilder over;
    over.array(TVKRMD_TYPE_INT1, buf, 12).chars("x").end();
    EXPECT_EQ(write_int(TVKRMD_CTL_IOSTAT, over, wide), 66);

    Format f("(I4,I4)");
    const int32_t a = 12, b = 34;
    CallBuilder ok;
    ok.array(TVKRMD_TYPE_INT1, buf, 12).ref(TVKRMD_TYPE_INT4, &a).ref(TVKRMD_TYPE_INT4, &b).end();
    ASSERT_EQ(write_int(0, ok, f), 0);
    EXPECT_STREQ(buf, "  12  34    ");

    auto report = run_in_child([] {
        char small[4] = "...";
        Format g("(A5)");
        CallBuilder c;
        // Passing the file as a byte array and not as a character item is what makes the report
        // say ENCODE.
        c.array(TVKRMD_TYPE_INT1, small, 3).chars("abcde").end();
        write_int(0, c, g);
    });
    EXPECT_NE(report.err.find("unit -5, file ENCODE"), std::string::npos) << report.err;
}

TEST(Decode, ReadsTheByteArray) {
    const char buf[] = "  42xy";
    Format f("(I4,A2)");
    int32_t n = 0;
    char s[3] = {};
    CallBuilder b;
    b.array(TVKRMD_TYPE_INT1, buf, 6).ref(TVKRMD_TYPE_INT4, &n).chars(s, 2).end();
    ASSERT_EQ(read_int(0, b, f), 0);
    EXPECT_EQ(n, 42);
    EXPECT_STREQ(s, "xy");
}

TEST(InternalRead, ScalarArrayAndEndOfFile) {
    const char c[] = "  42 7.5";
    Format f("(I4,F4.1)");
    int32_t i = 0;
    double x = 0;
    CallBuilder b;
    // " 7.5" has its own decimal point, which takes precedence over the one digit that F4.1
    // implies.
    b.chars(c, 8).ref(TVKRMD_TYPE_INT4, &i).ref(TVKRMD_TYPE_REAL8, &x).end();
    ASSERT_EQ(read_int(0, b, f), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(x, 7.5);

    const char arr[] = "  1  2";
    int32_t v[3] = {0, 0, 0};
    Format g("(I3)");
    CallBuilder r;
    r.char_array(arr, 6, 3).array(TVKRMD_TYPE_INT4, v, 12).end();
    // Six bytes in elements of three are two records, but three values are wanted with one I3 per
    // record. The first two are stored before the end is met.
    EXPECT_EQ(read_int(TVKRMD_CTL_END, r, g), -1) << "a third record is needed";
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
}

TEST(InternalRead, EndOfFileReportWithoutEnd) {
    auto result = run_in_child([] {
        const char c[] = "1";
        int32_t v[2];
        Format f("(I1)");
        CallBuilder b;
        b.chars(c, 1).array(TVKRMD_TYPE_INT4, v, 8).end();
        read_int(0, b, f);
    });
    EXPECT_EQ(result.exit_code, severe_exit_code(24));
    EXPECT_NE(result.err.find("end-of-file during read, unit -5, file Internal Formatted Read"),
              std::string::npos)
        << result.err;
}

// Padding of internal records depends on the mode; blanks are null unless
// control-word bit 7 asks for zeros.
TEST(InternalRead, ShortRecordsByModeAndBlankControl) {
    struct Case {
        const char *what;
        uint32_t control;
        int expected;
        int32_t value;
    } cases[] = {
        {"standard mode pads, blanks null", TVKRMD_CTL_STANDARD, 0, 12},
        {"standard mode pads, blanks zero", TVKRMD_CTL_STANDARD | TVKRMD_CTL_BLANK_ZERO, 0, 1200},
        {"other mode takes what is there", 0, 0, 12},
    };
    for (const Case &c : cases) {
        const char text[] = "12";
        // Starting at -1 shows that the read really stored a value.
        int32_t v = -1;
        Format f("(I4)");
        CallBuilder b;
        b.chars(text, 2).ref(TVKRMD_TYPE_INT4, &v).end();
        EXPECT_EQ(read_int(TVKRMD_CTL_IOSTAT | c.control, b, f), c.expected) << c.what;
        EXPECT_EQ(v, c.value) << c.what;
    }
}

TEST(InternalRead, AWithoutWidthMovesByTheElementLength) {
    const char text[] = "abc";
    char first[6] = {}, second[2] = {};
    // A takes the item's length of 5 and moves the position to 5, although the record has only 3
    // characters. TL2 then goes back to 3, just after "c", so A1 gets a blank. Stopping at the
    // record's end would have led to "b".
    Format f("(A,TL2,A1)");
    CallBuilder b;
    b.chars(text, 3).chars(first, 5).chars(second, 1).end();
    ASSERT_EQ(read_int(TVKRMD_CTL_IOSTAT, b, f), 0);
    EXPECT_STREQ(first, "abc  ");
    EXPECT_STREQ(second, " ") << "the position lies past the record's end after A";
}

// A strided section: its elements are the records, the bytes between them
// are not part of the file.
TEST(InternalWrite, StridedSectionRecordsAreItsElements) {
    char buf[13] = "............";  // CHARACTER*3 C(4); the file is C(1:4:2)
    Format f("(A/A)");
    CallBuilder b;
    // Two elements lie 6 bytes apart, at bytes 0 and 6. The dots at bytes 3 to 5 and 9 to 11 must
    // survive the copy-back.
    b.char_section(buf, 3, {{1, 2, 6}}).chars("ab").chars("cd").end();
    ASSERT_EQ(write_int(0, b, f), 0);
    EXPECT_STREQ(buf, "ab ...cd ...");

    char first[4] = {}, second[4] = {};
    Format g("(A3)");
    CallBuilder r;
    r.char_section(buf, 3, {{1, 2, 6}}).chars(first, 3).chars(second, 3).end();
    ASSERT_EQ(read_int(0, r, g), 0);
    EXPECT_STREQ(first, "ab ");
    EXPECT_STREQ(second, "cd ");
}

// Past the record's end nothing is left: Q gives 0, never a negative count.
TEST(InternalRead, NothingIsLeftPastTheRecordEnd) {
    const char text[] = "abc";
    char a[6] = {};
    int32_t left = -1;
    int32_t n = -1;
    // A leaves the position at 5 in a 3-character record, so a plain subtraction would give Q the
    // value -2.
    Format f("(A,Q,I2)");
    CallBuilder b;
    b.chars(text, 3).chars(a, 5).ref(TVKRMD_TYPE_INT4, &left).ref(TVKRMD_TYPE_INT4, &n).end();
    ASSERT_EQ(read_int(TVKRMD_CTL_IOSTAT, b, f), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(n, 0) << "an empty field";
}

// Literals on input take the record's characters; past the record's end they
// read only padding, so enormous repeat counts of them cost one pass and
// end where the walk one repetition at a time would.
TEST(InternalRead, RepeatedLiteralsReadTheRecordThenOnlyPadding) {
    struct Case {
        const char *format;
        // The second row moves 99999 * 999 * 2 columns, nearly 200 million, and its last I1 reads
        // a padded blank as 0. In the third, each literal steps over the "2" and TL1 steps back,
        // so I1 still finds it.
        int32_t first, second;
    } cases[] = {
        {"(3(1Hz),I1,I1)", 4, 5},                  // inside the record: each literal moves on
        {"(I1,99999(999(X,1Hz)),I1)", 1, 0},       // past the end: padding only
        {"(I1,999999(99(1Hz,TL1)),I1)", 1, 2},     // inside, held in place by TL
    };
    for (const Case &c : cases) {
        const char text[] = "12345";
        int32_t first = -1, second = -1;
        Format f(c.format);
        CallBuilder b;
        b.chars(text, 5).ref(TVKRMD_TYPE_INT4, &first).ref(TVKRMD_TYPE_INT4, &second).end();
        ASSERT_EQ(read_int(TVKRMD_CTL_IOSTAT | TVKRMD_CTL_STANDARD, b, f), 0) << c.format;
        EXPECT_EQ(first, c.first) << c.format;
        EXPECT_EQ(second, c.second) << c.format;
    }
}

TEST(InternalWrite, ItemsAcrossXmitCalls) {
    char c[9] = "........";
    Format f("(2I4)");
    const int32_t a = 5, b = 6;
    CallBuilder first, last;
    // more() leaves the item list open, so the statement stays active after the first call.
    first.chars(c, 8).ref(TVKRMD_TYPE_INT4, &a).more();
    last.ref(TVKRMD_TYPE_INT4, &b).end();
    // Both calls must get this same status block, as it ties the second to the statement begun by
    // the first; the format is given only once. The list closed by end() finishes the statement
    // and clears the second word.
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_write_int_fmt(sb, 0, first.d(), first.a(), f.compiled), 0);
    ASSERT_EQ(for_write_int_fmt_xmit(sb, last.d(), last.a()), 0);
    EXPECT_EQ(sb[1], 0u);
    EXPECT_STREQ(c, "   5   6");
}

}  // namespace
