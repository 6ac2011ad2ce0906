// Input records: line ends, end-of-file records, read-ahead and buffer
// growth, corrupt length fields, direct-access records, repositioning.
#include <gtest/gtest.h>

#include "unit_fixture.hpp"

namespace tvkrmd::test {
namespace {

using namespace std::string_literals;
using namespace tvkrmd::rtl;

// ------------------------------------------------- sequential reads --

struct ReadCase {
    const char *name;
    // In order: record type, carriage control, formatted or not, record length, buffer size, then
    // bits for flags1 and flags2. Trailing members may be left out.
    UnitShape shape;
    std::string file;
    // What the reads must deliver before the one that fails, without line ends or length fields.
    std::vector<std::string> records;
    status_t last;            // status of the read after the last record
    int32_t rec_number_step;  // how much the reads moved rec_number
};

// WithParamInterface adds the parameter alone. UnitFixture is already a gtest fixture, and
// TestWithParam would bring in a second Test base.
class ReadTest : public UnitFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, RecordsAndTheirEnd) {
    const ReadCase &c = GetParam();
    Lub *lub = open_unit(c.shape, "f.dat", c.file);
    status_t last = 0;
    // read_all collects records until a read fails and leaves that read's status in last.
    EXPECT_EQ(read_all(lub, &last), c.records);
    EXPECT_EQ(last, c.last);
    // The number starts at 1. Delivering a record does not move it, as that is left to the caller;
    // an end-of-file record does count, which gives a step of 1 in the Ctrl-Z cases.
    EXPECT_EQ(lub->rec_number - 1, c.rec_number_step);
}

constexpr UnitShape kText{kRecStreamLf, kCarriageList, true, 134, 8192};
// An 8-byte buffer makes a line of 16 characters force growth.
constexpr UnitShape kSmallText{kRecStreamLf, kCarriageList, true, 134, 8};
// The flag turns a Ctrl-Z line from an end-of-file record into data.
constexpr UnitShape kTextCtzData{kRecStreamLf, kCarriageList, true, 134, 8192, f1::kCtzNotEof};
constexpr UnitShape kVariable{kRecVariableDefault, kCarriageNone, false, 2048, 64};
// Differs from kVariable in the record type alone, and that decides whether a one-byte Ctrl-Z
// record ends the file or is data.
constexpr UnitShape kVariable2{kRecVariable, kCarriageNone, false, 2048, 64};
constexpr UnitShape kSegmented{kRecSegmented, kCarriageNone, false, 64, 64};

// Status 24 is a clean end and 39 a record cut short: FIXED records of 4 over "ABCDEF" give
// "ABCD", then 39 for the two bytes left. With STREAM_CR the LF after the last CR belongs to no
// terminator and becomes a record of its own. A segment of length 2 holds just its control word,
// so "\x03\0" is its entire record. The s suffix keeps the NULs in the file contents, which a
// plain literal would end at.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadTest,
    ::testing::Values(
        ReadCase{"CrLfAndLfLines", kText, "AB\r\nCD\nEF\r\n", {"AB", "CD", "EF"}, severe(24), 0},
        ReadCase{"LastLineWithoutLf", kText, "AB\r\nCD", {"AB", "CD"}, severe(24), 0},
        ReadCase{"CrInsideALineStays", kText, "A\rB\n", {"A\rB"}, severe(24), 0},
        ReadCase{"EmptyFile", kText, "", {}, severe(24), 0},
        ReadCase{"LinesLongerThanTheBuffer", kSmallText, "0123456789ABCDEF\r\nxy\r\n0123456789",
                 {"0123456789ABCDEF", "xy", "0123456789"}, severe(24), 0},
        ReadCase{"CtrlZLineIsEndOfFile", kText, "A\r\n\x1a\r\nB\r\n", {"A"}, severe(24), 1},
        ReadCase{"CtrlZAsDataWhenAsked", kTextCtzData, "A\r\n\x1a\r\n", {"A", "\x1a"}, severe(24), 0},
        ReadCase{"StreamCrLines", {kRecStreamCr, kCarriageNone, true, 81}, "AB\rC\r\n", {"AB", "C", "\n"},
                 severe(24), 0},
        ReadCase{"FixedRecords", {kRecFixed, kCarriageNone, true, 3}, "ABCDEF", {"ABC", "DEF"}, severe(24), 0},
        ReadCase{"FixedTruncatedRecord", {kRecFixed, kCarriageNone, true, 4}, "ABCDEF", {"ABCD"}, severe(39), 0},
        // A VARIABLE record longer than the 64-byte buffer grows it.
        ReadCase{"VariableGrowsTheBuffer", kVariable,
                 "\x64\0\0\0"s + std::string(100, 'L') + "\x64\0\0\0"s + "\x01\0\0\0Q\x01\0\0\0"s,
                 {std::string(100, 'L'), "Q"}, severe(24), 0},
        ReadCase{"VariableCtrlZIsEndOfFile", kVariable, "\x01\0\0\0\x1a\x01\0\0\0"s, {}, severe(24), 1},
        ReadCase{"VariableRecordType2KeepsCtrlZ", kVariable2, "\x01\0\0\0\x1a\x01\0\0\0"s, {"\x1a"}, severe(24), 0},
        ReadCase{"SegmentedCtrlZIsEndOfFile", kSegmented, "\x02\0\x03\0\x01\0\x1a\0"s, {"\x03\0"s}, severe(24), 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UnitFixture, VariableBigEndianLengths) {
    // The literal is split after \x03 because A, B and C are hex digits and would be taken into
    // the escape. Read as little-endian, the length would be 50331648 instead of 3.
    Lub *lub = open_unit({kRecVariableDefault, kCarriageNone, false, 2048, 8192, 0, f2::kBigEndian}, "f.dat",
                         "\0\0\0\x03" "ABC\0\0\0\x03"s);
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_EQ(current_record(lub), "ABC");
}

TEST_F(UnitFixture, ReadAheadServesLaterRecordsWithoutReading) {
    Lub *lub = open_unit(kText, "f.dat", "AB\r\nCD\r\nEF\r\n");
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_TRUE(lub->flags1 & f1::kReadBufferValid);
    // The read took in all 12 bytes; "AB" and its line end use 4 and leave 8. next_rec skips the
    // CR and LF behind the record.
    EXPECT_EQ(lub->rd_avail, 8u);
    EXPECT_EQ(lub->next_rec, lub->rec_end + 2);
    // The file may change under the buffer: the next record comes from it.
    write_file(dir.file("f.dat"), "XXXXXXXXXXXX");
    // Returning "CD" although the file now holds X's proves that nothing was read again. "EF" and
    // its line end, 4 bytes, remain.
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_EQ(current_record(lub), "CD");
    EXPECT_EQ(lub->rd_avail, 4u);
}

TEST_F(UnitFixture, StreamRecordIsTheRestOfTheDataRead) {
    // The buffer of 4 bytes splits the 7 bytes of data into "ABCD" and "EFG".
    Lub *lub = open_unit({kRecStream, kCarriageNone, true, 80, 4}, "f.dat", "ABCDEFG");
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_EQ(current_record(lub), "ABCD");
    lub->rec_pos += 1;  // one byte consumed: the rest stays current
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_EQ(current_record(lub), "BCD");
    // With everything consumed, the next call has to go to the file.
    lub->rec_pos = lub->rec_end;
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_EQ(current_record(lub), "EFG");
    // The position is that of the first buffered byte, the E at offset 4, not the 7 where reading
    // stopped.
    EXPECT_EQ(lub->file_position, 4);
}

TEST_F(UnitFixture, ReadingWritesTheOwedEndMarkerFirst) {
    Lub *lub = open_unit({kRecStream, kCarriageNone, false, 80}, "f.dat");
    // Sets the debt by hand. The marker goes into the empty file before the read meets the end,
    // and the flag is cleared so that it is not written twice.
    lub->flags3 |= f3::kEndMarkerOwed;
    EXPECT_EQ(for__get_record(lub), severe(24));
    EXPECT_EQ(bytes(), "\x82");
    EXPECT_FALSE(lub->flags3 & f3::kEndMarkerOwed);
}

// --------------------------------------------- corrupt length fields --

struct CorruptCase {
    const char *name;
    UnitShape shape;
    std::string file;
    status_t expected;
};

class CorruptLengthTest : public UnitFixture, public ::testing::WithParamInterface<CorruptCase> {};

// Impossible lengths are refused before any storage is requested: the
// buffer keeps its address and size (a huge request would also abort the
// sanitizer build).
TEST_P(CorruptLengthTest, RefusedBeforeAllocating) {
    const CorruptCase &c = GetParam();
    Lub *lub = open_unit(c.shape, "f.dat", c.file);
    // Saved before the read, so that a buffer that was moved or resized can be told from an
    // untouched one.
    char *buffer = lub->rec_buf;
    const uint32_t size = lub->buf_size;
    EXPECT_EQ(for__get_record(lub), c.expected);
    EXPECT_EQ(lub->rec_buf, buffer);
    EXPECT_EQ(lub->buf_size, size);
}

// Status 39 stands for a length the file cannot satisfy, 22 for a segment or FIXED record larger
// than the 64-byte buffer, which is not grown for them. 0xfffffffc plus the two length fields
// wraps to 4 in 32 bits, so a size check made after that sum would pass. 0x7ffffff0 is positive
// and has to be held against the eight bytes of the file. "VariableMissingTrailer" has its three
// data bytes but no closing length.
INSTANTIATE_TEST_SUITE_P(
    Records, CorruptLengthTest,
    ::testing::Values(
        CorruptCase{"VariableNegative", kVariable, "\xff\xff\xff\xff" "ABCD"s, severe(39)},
        CorruptCase{"VariableWrapsTheBufferSize", kVariable, "\xfc\xff\xff\xff" "ABCD"s, severe(39)},
        CorruptCase{"VariableBeyondTheFile", kVariable, "\xf0\xff\xff\x7f" "ABCD"s, severe(39)},
        CorruptCase{"VariableBigEndianHuge", {kRecVariableDefault, kCarriageNone, false, 2048, 64, 0, f2::kBigEndian},
                    "\x7f\xff\xff\xf0" "ABCD"s, severe(39)},
        CorruptCase{"VariableTruncatedData", kVariable, "\x0a\0\0\0ABC"s, severe(39)},
        CorruptCase{"VariableMissingTrailer", kVariable, "\x03\0\0\0ABC"s, severe(39)},
        CorruptCase{"VariableTruncatedLength", kVariable, "\x03\0"s, severe(39)},
        CorruptCase{"SegmentLongerThanTheBuffer", kSegmented, "\xff\xff" "AB"s, severe(22)},
        CorruptCase{"SegmentTruncated", kSegmented, "\x08\0\x03\0" "AB"s, severe(39)},
        CorruptCase{"SegmentTruncatedLength", kSegmented, "\x08"s, severe(39)},
        CorruptCase{"FixedLongerThanTheBuffer", {kRecFixed, kCarriageNone, false, 128, 64}, "ABCD", severe(22)}),
    [](const auto &info) { return std::string(info.param.name); });

// Growth that the heap refuses: "input record too long", buffer intact.
TEST_F(UnitFixture, RecordsThatCannotGetTheirBufferAreTooLong) {
    struct Case {
        const char *name;
        UnitShape shape;
        std::string file;
    };
    // Both records need growth: 100 data bytes against a buffer of 64, and 16 characters against
    // 8. The case name also serves as file name, which keeps the two units on separate files.
    for (const Case &c : {Case{"variable", kVariable, "\x64\0\0\0"s + std::string(100, 'L') + "\x64\0\0\0"s},
                          Case{"line", kSmallText, "0123456789ABCDEF\r\n"}}) {
        Lub *lub = open_unit(c.shape, c.name, c.file);
        char *buffer = lub->rec_buf;
        // Armed after open_unit, so that the refusal hits the growth and not the set-up of the
        // unit.
        vm_fail_next(1);
        EXPECT_EQ(for__get_record(lub), severe(22)) << c.name;
        // Disarms a refusal that was not used up, which would otherwise hit the next case.
        vm_fail_next(0);
        // The old buffer must outlive a failed growth, since the unit goes on using it.
        EXPECT_EQ(lub->rec_buf, buffer) << c.name;
        EXPECT_EQ(lub->buf_size, c.shape.buf_size) << c.name;
    }
}

// ---------------------------------------------------- direct access --

TEST_F(UnitFixture, DirectRecordsWriteReadAndRewriteInTheMiddle) {
    Lub *lub = open_unit({kRecFixed, kCarriageNone, false, 4, 64, f1::kDirect});
    for (int32_t n : {1, 2, 3}) {
        // The number alone picks the place: record n starts at (n - 1) * 4.
        lub->rec_number = n;
        lub->rec_pos = lub->rec_buf;
        lub->rec_hwm = 0;
        std::memset(lub->rec_buf, 'a' + n - 1, 2);  // two data bytes: the rest is padded
        // rec_pos tells how much of the record is filled; the put pads from there to the record
        // length, here with NULs.
        lub->rec_pos += 2;
        ASSERT_EQ(for__put_direct(lub), kSuccess);
    }
    EXPECT_EQ(bytes(), "aa\0\0bb\0\0cc\0\0"s);
    // Rewriting record 2 replaces bytes 4 to 7. Unlike a sequential write, it does not cut off
    // what follows.
    lub->rec_number = 2;
    std::memcpy(lub->rec_buf, "WXYZ", 4);
    lub->rec_pos = lub->rec_buf + 4;
    ASSERT_EQ(for__put_direct(lub), kSuccess);
    EXPECT_EQ(bytes(), "aa\0\0WXYZcc\0\0"s);

    // Read backwards, to show that a direct read depends on the number and not on the previous
    // read.
    for (auto [n, want] : {std::pair{3, "cc\0\0"s}, std::pair{2, "WXYZ"s}, std::pair{1, "aa\0\0"s}}) {
        lub->rec_number = n;
        ASSERT_EQ(for__get_direct(lub), kSuccess);
        EXPECT_EQ(current_record(lub), want);
    }
    // Record 4 would start at 12, where the file ends, and gets 36 as nonexistent. Number 0 is no
    // record number at all and gets 25.
    lub->rec_number = 4;
    EXPECT_EQ(for__get_direct(lub), severe(36));
    lub->rec_number = 0;
    EXPECT_EQ(for__get_direct(lub), severe(25));
}

TEST_F(UnitFixture, DirectFormattedPaddingAndLineEnds) {
    Lub *list = open_unit({kRecFixed, kCarriageList, true, 5, 64, f1::kDirect}, "l.dat");
    list->rec_number = 1;
    std::memcpy(list->rec_buf, "AB", 2);
    list->rec_pos = list->rec_buf + 2;
    ASSERT_EQ(for__put_direct(list), kSuccess);
    // The line end lies inside the record length: of 5 bytes, "AB" takes two, blanks two and the
    // LF the last.
    EXPECT_EQ(bytes("l.dat"), "AB  \n");

    Lub *compat = open_unit({kRecFixed, kCarriageList, true, 5, 64, f1::kDirect, f2::kCompatRecordFormat}, "c.dat");
    // Writing record 2 of an empty file leaves the 5 bytes of record 1 as NULs.
    compat->rec_number = 2;
    std::memcpy(compat->rec_buf, "AB", 2);
    compat->rec_pos = compat->rec_buf + 2;
    ASSERT_EQ(for__put_direct(compat), kSuccess);
    EXPECT_EQ(bytes("c.dat"), "\0\0\0\0\0AB \r\n"s);
    // The put left rec_number at 2, so this reads the same record. CR and LF take two of its 5
    // bytes and are not returned, while the padding blank is.
    ASSERT_EQ(for__get_direct(compat), kSuccess);
    EXPECT_EQ(current_record(compat), "AB ");
}

TEST_F(UnitFixture, DirectRecordsMarkedDeletedAreNonexistent) {
    // Three records of 3 bytes: " AB", "@CD" and "\0EF". With these flags the first byte decides,
    // and both "@" and NUL mark a deleted record, reported with 36 like one that does not exist.
    Lub *lub = open_unit({kRecFixed, kCarriageNone, true, 3, 64, f1::kDirect | f1::kConnectCtl7}, "f.dat",
                         " AB@CD\0EF"s);
    lub->rec_number = 1;
    EXPECT_EQ(for__get_direct(lub), kSuccess);
    lub->rec_number = 2;
    EXPECT_EQ(for__get_direct(lub), severe(36));
    lub->rec_number = 3;
    EXPECT_EQ(for__get_direct(lub), severe(36));
}

// ------------------------------------------------------ repositioning --

TEST_F(UnitFixture, RepositionMovesToTheEndOfTheCurrentRecord) {
    Lub *lub = open_unit(kText, "f.dat", "AB\r\nCD\r\nEF\r\n");
    EXPECT_EQ(for__reposition(lub, 0), kSuccess);  // nothing buffered: nothing to do
    ASSERT_EQ(for__get_record(lub), kSuccess);
    ASSERT_EQ(for__get_record(lub), kSuccess);
    // Read-ahead has taken the file to its end at 12, so the unit must move back to 8, behind the
    // line end of "CD".
    ASSERT_EQ(for__reposition(lub, 0), kSuccess);
    EXPECT_EQ(lub->file_position, 8);
    // The buffered "EF" has to be dropped too; the next read then fetches it from the file at 8.
    EXPECT_EQ(lub->rd_avail, 0u);
    EXPECT_EQ(lub->next_rec, nullptr);
    EXPECT_EQ(lub->rec_pos, lub->rec_buf);
    EXPECT_EQ(lub->rec_end, lub->rec_buf);
    ASSERT_EQ(for__get_record(lub), kSuccess);
    EXPECT_EQ(current_record(lub), "EF");

    // With an offset: back over the record just read (as REWRITE needs it).
    rewind_unit(lub);
    ASSERT_EQ(for__get_record(lub), kSuccess);
    // The offset counts from the end of the current record: 4 - 4 leads to the start of "AB".
    ASSERT_EQ(for__reposition(lub, -4), kSuccess);
    EXPECT_EQ(lub->file_position, 0);
}

TEST_F(UnitFixture, RepositionOfStreamKeepsTheUnreadPart) {
    Lub *lub = open_unit({kRecStream, kCarriageNone, false, 80}, "f.dat", "ABCDEF");
    ASSERT_EQ(for__get_record(lub), kSuccess);
    // Two bytes are consumed. For STREAM the new position follows rec_pos and not the end of the
    // data read, so it becomes 2 and the write replaces "CD" while "EF" stays.
    lub->rec_pos += 2;
    ASSERT_EQ(for__reposition(lub, 0), kSuccess);
    EXPECT_EQ(lub->file_position, 2);
    ASSERT_EQ(for__write_bytes(lub, "xy", 2), kSuccess);
    EXPECT_EQ(bytes(), "ABxyEF");
}

}  // namespace
}  // namespace tvkrmd::test
