// REWIND and BACKSPACE over every record type: the bytes on disk after a
// WRITE that follows them, and the record a READ finds after them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "position_support.hpp"

namespace position_test {
namespace {

// Checks where REWIND and BACKSPACE leave a unit by what the next statement does: a WRITE is
// judged by the bytes of the closed file, a READ by the record it returns. The parameterized tests
// send the same four-byte records through six kinds of unit, while the single tests lay out their
// own files to reach long records, damaged lengths, segments and blocks. Position and record
// number are read from inside the unit through with_unit. The tests share one unit number, so each
// closes it, often through a Closer, to leave it free for the next.
constexpr int32_t kUnit = 21;

// One segment: a two-byte little-endian length, the control word, the data. The length counts the
// control word but neither itself nor the padding, and an odd length gets a NUL so that the next
// segment starts at an even offset. "cde" with control 0 gives n = 5 and eight bytes: 5 0 0 0,
// "cde", NUL. Control 1 marks a first segment, 2 a last one, 3 both, 0 one in between. Data over
// 65533 bytes would not fit the length.
std::string segment(const std::string &data, unsigned control) {
    const uint32_t n = uint32_t(data.size()) + 2;
    std::string s{char(n & 0xFF), char(n >> 8), char(control), 0};
    s += data;
    if (n & 1) s += '\0';
    return s;
}

struct RecordCase {
    const char *name;
    bool formatted;
    const char *recordtype;  // RECORDTYPE=, nullptr: the default
    int32_t recl;            // RECL=, 0: none
    // Must return the exact bytes one record takes on disk, because whole files are compared with
    // it.
    std::string (*frame)(const std::string &);
};

std::string frame_lf(const std::string &d) { return d + "\r\n"; }
std::string frame_plain(const std::string &d) { return d; }
std::string frame_segment(const std::string &d) { return segment(d, 3); }

// The tests write four bytes per record, which fills both FIXED shapes exactly: RECL 4 in bytes,
// RECL 1 as one 4-byte unit. Shorter data would need padding that frame_plain does not add.
const RecordCase kRecordCases[] = {
    {"FormattedStreamLf", true, nullptr, 0, frame_lf},
    {"FormattedStreamCr", true, "STREAM_CR", 0, frame_lf},  // LIST carriage: CR, then LF
    {"FormattedFixed", true, "FIXED", 4, frame_plain},
    {"UnformattedVariable", false, nullptr, 0, variable_record},
    {"UnformattedFixed", false, "FIXED", 1, frame_plain},  // RECL counts 4-byte units
    {"UnformattedSegmented", false, "SEGMENTED", 0, frame_segment},
};

class RecordTypes : public ::testing::TestWithParam<RecordCase> {
protected:
    TempDir dir;
    // Has to stay below dir, which its initializer uses: members are initialized in declaration
    // order.
    std::string path = dir.file("r.dat");

    // A failed ASSERT_EQ returns from this helper alone; the calling test records the failure but
    // runs on.
    void open_case() {
        const RecordCase &c = GetParam();
        Keywords k;
        k.text(open_test::kw::kForm, c.formatted ? "FORMATTED" : "UNFORMATTED");
        if (c.recordtype) k.text(open_test::kw::kRecordType, c.recordtype);
        if (c.recl) k.number(open_test::kw::kRecl, c.recl);
        ASSERT_EQ(open_file(kUnit, path, k), 0);
    }
    void put(const std::string &data) {
        if (GetParam().formatted)
            ASSERT_EQ(write_line(kUnit, data), 0);
        else
            ASSERT_EQ(put_record(kUnit, data), 0u);
    }
    // The record's data (a SEGMENTED record's first two bytes are its
    // segment control word).
    std::string get() {
        if (GetParam().formatted) return read_line(kUnit);
        std::string r = get_record(kUnit);
        // The frame pointer singles out the SEGMENTED case, where "AAAA" comes back as six bytes.
        // The size check keeps substr from throwing on a string shorter than two.
        return GetParam().frame == frame_segment && r.size() >= 2 ? r.substr(2) : r;
    }
    // Concatenates the framed records with nothing after them, so leftovers of overwritten records
    // show up as a difference.
    std::string frames(std::initializer_list<const char *> records) {
        std::string s;
        for (const char *r : records) s += GetParam().frame(r);
        return s;
    }
};

TEST_P(RecordTypes, RewindThenWriteLeavesOneRecord) {
    open_case();
    for (const char *r : {"AAAA", "BBBB", "CCCC"}) put(r);
    ASSERT_EQ(rewind_unit(kUnit), 0);
    EXPECT_EQ(rec_number(kUnit), 1);
    // This write has to end the file behind itself, otherwise BBBB and CCCC would still follow
    // DDDD.
    put("DDDD");
    // Closed before the file is read back, since the unit can still hold written records in
    // memory.
    ASSERT_EQ(close_unit(kUnit), 0);
    EXPECT_EQ(read_file(path), frames({"DDDD"}));
}

TEST_P(RecordTypes, BackspaceThenWriteReplacesTheLastRecord) {
    open_case();
    for (const char *r : {"AAAA", "BBBB", "CCCC"}) put(r);
    // Three writes took the record number from 1 to 4; one step back makes it 3, so DDDD lands on
    // CCCC.
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(rec_number(kUnit), 3);
    put("DDDD");
    ASSERT_EQ(close_unit(kUnit), 0);
    EXPECT_EQ(read_file(path), frames({"AAAA", "BBBB", "DDDD"}));
}

TEST_P(RecordTypes, ReadAfterBackspaceGivesThePreviousRecordAgain) {
    open_case();
    Closer closer{kUnit};
    for (const char *r : {"AAAA", "BBBB", "CCCC"}) put(r);
    // From behind record 3, two steps lead to the start of record 2. Reading BBBB moves behind it
    // again, so a single further step must return the same record.
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get(), "BBBB");
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get(), "BBBB");
    EXPECT_EQ(get(), "CCCC");
    // CCCC was the last record read, so three steps are needed to get back to the start of AAAA.
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get(), "AAAA");
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Position, RecordTypes, ::testing::ValuesIn(kRecordCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Backspace, AtTheFirstRecordNothingMovesAfterOneWriteTheFileStart) {
    TempDir dir;
    std::string path = dir.file("a.txt");
    ASSERT_EQ(open_file(kUnit, path), 0);
    // Declared after dir and therefore destroyed first: the unit is closed before the scratch
    // directory object goes away.
    Closer closer{kUnit};
    // With no record before it, BACKSPACE succeeds and leaves the number at 1.
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(rec_number(kUnit), 1);
    ASSERT_EQ(write_line(kUnit, "ONE"), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(read_line(kUnit), "ONE");
}

// After POSITION='APPEND' the record number is only "at the end"
// (0x80000000): BACKSPACE walks back all the same.
TEST(Backspace, AfterAppendFindsTheLastRecord) {
    TempDir dir;
    std::string path = dir.file("a.txt");
    write_file(path, "one\r\ntwo\r\n");
    Keywords k;
    k.text(open_test::kw::kPosition, "APPEND");
    ASSERT_EQ(open_file(kUnit, path, k), 0);
    Closer closer{kUnit};
    ASSERT_EQ(backspace(kUnit), 0);
    // The cast is needed because 0x80000000 is negative as an int32_t. The step back cannot turn
    // "at the end" into a real number, as the records were not counted.
    EXPECT_EQ(uint32_t(rec_number(kUnit)), rtl::kRecordAtEnd);
    EXPECT_EQ(read_line(kUnit), "two");
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(read_line(kUnit), "one");
}

// Records longer than the unit's buffer are found by reading backwards in
// buffer-sized pieces.
TEST(Backspace, StreamLfRecordsLongerThanTheBuffer) {
    TempDir dir;
    std::string path = dir.file("long.txt");
    const std::string a(20000, 'a'), b(30001, 'b');
    write_file(path, a + "\r\n" + b + "\r\n" + "c\r\n");
    ASSERT_EQ(open_file(kUnit, path), 0);
    Closer closer{kUnit};
    // get_record is used here because read_line has room for just 256 characters. Three reads end
    // behind "c"; two steps then cross "c" and b, and after b is read again two more cross b and
    // a.
    for (int i = 0; i < 3; ++i) get_record(kUnit);
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get_record(kUnit), b);
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get_record(kUnit), a);
}

TEST(Backspace, StreamCrAndALastLineWithoutTerminator) {
    TempDir dir;
    std::string path = dir.file("cr.txt");
    write_file(path, "first\rsecond");
    Keywords k;
    // With carriage control NONE a bare CR ends a record, unlike the STREAM_CR case above, whose
    // lines end in CR and LF.
    k.text(open_test::kw::kRecordType, "STREAM_CR").text(open_test::kw::kCarriageControl, "NONE");
    ASSERT_EQ(open_file(kUnit, path, k), 0);
    Closer closer{kUnit};
    EXPECT_EQ(get_record(kUnit), "first");
    EXPECT_EQ(get_record(kUnit), "second");
    // No terminator lies before the end of the file, so the step back has to stop behind the CR of
    // "first", at offset 6.
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get_record(kUnit), "second");
}

class VariableFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("v.dat");
    // The bytes are written before OPEN, so that APPEND places the unit behind the last of them,
    // where BACKSPACE meets a trailing length first.
    void open_at_end(const std::string &bytes) {
        write_file(path, bytes);
        Keywords k;
        k.text(open_test::kw::kForm, "UNFORMATTED").text(open_test::kw::kPosition, "APPEND");
        ASSERT_EQ(open_file(kUnit, path, k), 0);
    }
    int64_t here() {
        // Stays -1, which is no valid offset, if the lambda does not run.
        int64_t at = -1;
        with_unit(kUnit, [&](rtl::Lub *lub) { at = rtl::pos_here(lub); });
        return at;
    }
};

TEST_F(VariableFile, RecordLongerThanTheBuffer) {
    const std::string big(100000, 'x');
    open_at_end(variable_record("s") + variable_record(big) + variable_record("t"));
    Closer closer{kUnit};
    // The file is 9 + 100008 + 9 bytes: the steps go from 100026 to 100017 and then to 9, the
    // start of the big record.
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get_record(kUnit), big);
    EXPECT_EQ(get_record(kUnit), "t");
}

TEST_F(VariableFile, BigEndianLengths) {
    // The explicit size 19 keeps the NULs. Taken as little-endian, the last length would be
    // 16777216 instead of 1 and point far before the start of the file.
    write_file(path, std::string("\0\0\0\2ab\0\0\0\2\0\0\0\1c\0\0\0\1", 19));
    Keywords k;
    k.text(open_test::kw::kForm, "UNFORMATTED")
        .text(open_test::kw::kPosition, "APPEND")
        .text(open_test::kw::kConvert, "BIG_ENDIAN");
    ASSERT_EQ(open_file(kUnit, path, k), 0);
    Closer closer{kUnit};
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get_record(kUnit), "ab");
}

// A damaged length is found before anything moves: the unit stays where
// it was and the error is BACKSPACE's own.
TEST_F(VariableFile, DamagedLengthsAreErrorsAndNothingMoves) {
    struct Case {
        const char *name;
        std::string bytes;
    };
    const std::string good = variable_record("abc");
    std::string prefix_differs = variable_record("abcd");
    // The trailing length still says 4, so BACKSPACE looks for the leading one 12 bytes back and
    // finds 3 there.
    prefix_differs[0] = 3;
    std::string longer_than_file = good;
    // Changes the low byte of the trailing length from 3 to 100: the record would take 108 bytes
    // in a file of 11.
    longer_than_file[good.size() - 4] = 100;
    const Case cases[] = {{"prefix differs", good + prefix_differs},
                          {"length beyond the start", longer_than_file},
                          {"sign bit", good + std::string("\0\0\0\x80", 4)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open_at_end(c.bytes);
        const int64_t before = here();
        EXPECT_EQ(backspace(kUnit), 23);
        EXPECT_EQ(here(), before);
        // Closed in the loop, so the next case can rewrite the file and connect the unit afresh.
        close_unit(kUnit);
    }
}

// Positions are 64-bit: a record that starts past 4 GiB in a sparse file.
TEST_F(VariableFile, RecordBeyondFourGigabytes) {
    // 5 GiB is 5368709120; cut to 32 bits it would become 1073741824, inside the gap.
    const int64_t far = int64_t(5) << 30;
    const std::string rec = variable_record("far");
    write_file(path, variable_record("near"));
    // Opened without O_TRUNC, so the first record stays and pwrite leaves a hole behind it.
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The gap between the records reads as one big record of zero length
    // words, so the far record is reached from the end only.
    ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), far), ssize_t(rec.size()));
    ::close(fd);
    Keywords k;
    k.text(open_test::kw::kForm, "UNFORMATTED").text(open_test::kw::kPosition, "APPEND");
    ASSERT_EQ(open_file(kUnit, path, k), 0);
    Closer closer{kUnit};
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(here(), far);
    EXPECT_EQ(get_record(kUnit), "far");
}

TEST(Backspace, SegmentedRecordsOfSeveralSegments) {
    TempDir dir;
    std::string path = dir.file("s.dat");
    // The segments start at 0, 6, 14 and 20 and the file ends at 28. The first three form one
    // record, so stepping back from 20 must reach 0, not 14.
    write_file(path, segment("ab", 1) + segment("cde", 0) + segment("f", 2) + segment("xyz", 3));
    Keywords k;
    k.text(open_test::kw::kForm, "UNFORMATTED")
        .text(open_test::kw::kRecordType, "SEGMENTED")
        .text(open_test::kw::kPosition, "APPEND");
    ASSERT_EQ(open_file(kUnit, path, k), 0);
    Closer closer{kUnit};
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(get_record(kUnit), std::string("\3\0xyz", 5));
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    // get_record delivers one segment with its control word. Control 1 proves that the unit stands
    // at the head of the record; stopping one segment back would give "\2\0f".
    EXPECT_EQ(get_record(kUnit), std::string("\1\0ab", 4));
}

// The blocked unformatted form: 'K', then chains of blocks (L, L bytes, L;
// 0x81 for a full block continued), then the end marker 0x82.
TEST(Backspace, BlockedFormStepsOverBlocksAndTheEndMarker) {
    TempDir dir;
    std::string path = dir.file("b.dat");
    const std::string first = std::string("\3abc\3", 5);
    const std::string second = "\x81" + std::string(128, 'm') + "\x81" + std::string("\2xy\2", 4);
    write_file(path, "K" + first + second + "\x82");
    ASSERT_EQ(open_file(kUnit, path, Keywords().text(open_test::kw::kForm, "UNFORMATTED"),
                        kIostat | TVKRMD_CTL_WIDE_INTEGERS),
              0);
    Closer closer{kUnit};
    int64_t at = -1;
    with_unit(kUnit, [&](rtl::Lub *lub) {
        ASSERT_EQ(lub->file_kind, 7u);
        // Moves by hand behind the end marker, to 1 + 5 + 134 + 1 = 141, and sets the number to
        // match two records passed. The first step then crosses the marker and both blocks of the
        // second record and stops at 6.
        ASSERT_EQ(rtl::pos_seek(lub, int64_t(1 + first.size() + second.size() + 1)), 0u);
        lub->rec_number = 3;
    });
    ASSERT_EQ(backspace(kUnit), 0);
    with_unit(kUnit, [&](rtl::Lub *lub) { at = rtl::pos_here(lub); });
    EXPECT_EQ(at, int64_t(1 + first.size()));
    ASSERT_EQ(backspace(kUnit), 0);
    with_unit(kUnit, [&](rtl::Lub *lub) { at = rtl::pos_here(lub); });
    EXPECT_EQ(at, 1);
    EXPECT_EQ(rec_number(kUnit), 1);
}

TEST(Backspace, RefusedOnDirectUnitsAndDevices) {
    TempDir dir;
    Keywords direct;
    direct.text(open_test::kw::kAccess, "DIRECT").number(open_test::kw::kRecl, 4);
    ASSERT_EQ(open_file(kUnit, dir.file("d.dat"), direct), 0);
    EXPECT_EQ(backspace(kUnit), 265);
    close_unit(kUnit);
    ASSERT_EQ(open_file(kUnit, "NUL"), 0);
    // At record 1 there would be nothing to step over, so the number is raised to make BACKSPACE
    // face the device.
    with_unit(kUnit, [](rtl::Lub *lub) { lub->rec_number = 3; });
    EXPECT_EQ(backspace(kUnit), 264);
    close_unit(kUnit);
}

// At the end of the file the unit is already after the last record: the
// first BACKSPACE only ends the end-of-file state.
TEST(Backspace, AfterEndOfFileTheFirstOneOnlyEndsTheEndState) {
    TempDir dir;
    std::string path = dir.file("e.txt");
    write_file(path, "one\r\ntwo\r\n");
    ASSERT_EQ(open_file(kUnit, path), 0);
    Closer closer{kUnit};
    read_line(kUnit);
    read_line(kUnit);
    int32_t r = 0;
    read_line(kUnit, &r);
    ASSERT_EQ(r, -1);
    ASSERT_EQ(backspace(kUnit), 0);
    read_line(kUnit, &r);
    EXPECT_EQ(r, -1);
    // The failed read has set the end state again: this call clears it, and the next one steps
    // over "two".
    ASSERT_EQ(backspace(kUnit), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(read_line(kUnit), "two");
}

}  // namespace
}  // namespace position_test
