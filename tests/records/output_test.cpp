// Output records: buffer layout, byte-exact framing of every record type and
// carriage control (each read back through the same layer), the FORTRAN
// carriage-control table, the shared line state, truncation and growth.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/child_process.hpp"
#include "unit_fixture.hpp"

namespace tvkrmd::test {
namespace {

using namespace std::string_literals;
using namespace tvkrmd::rtl;

// ------------------------------------------------------------ layout --

struct LayoutCase {
    // Names the case in the test report. The generator at the end of the suite passes it to gtest,
    // which needs these names to be unique within a suite and free of spaces and punctuation.
    const char *name;
    UnitShape shape;
    // Both positions are offsets from the buffer, because its address differs from run to run.
    int pos;  // expected rec_pos - rec_buf (= rec_start)
    int end;  // expected rec_end - rec_buf
};

class LayoutTest : public UnitFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PositionsByRecordTypeAndCarriage) {
    const LayoutCase &c = GetParam();
    Lub *lub = open_unit(c.shape);
    // open_unit zeroes the whole Lub, so the mark is set to a nonzero value first. Otherwise a
    // layout that left it alone would pass the check for zero below.
    lub->rec_hwm = 7;
    ASSERT_EQ(for__layout_output(lub), kSuccess);
    EXPECT_EQ(lub->rec_pos - lub->rec_buf, c.pos);
    EXPECT_EQ(lub->rec_start, lub->rec_pos);
    EXPECT_EQ(lub->rec_end - lub->rec_buf, c.end);
    EXPECT_EQ(lub->rec_hwm, 0u);
}

// Together with f1::kDirect on a fixed list record, this flag holds back two bytes at the end
// instead of one: 80 gives an end of 78 rather than 79.
constexpr uint32_t kCompatDirect = f2::kCompatRecordFormat;

// The gaps hold framing added later. A variable record keeps 4 bytes for its length on each side,
// so 2048 gives 4 to 2044. FORTRAN carriage control keeps 5 bytes in front, enough for a line feed
// plus the four-byte compatible page prefix, and 1 behind. With both, a length of 100 runs from 4
// + 5 = 9 to 100 - 4 - 1 = 95.
INSTANTIATE_TEST_SUITE_P(
    Records, LayoutTest,
    ::testing::Values(
        LayoutCase{"FixedNone", {kRecFixed, kCarriageNone, true, 80}, 0, 80},
        LayoutCase{"FixedList", {kRecFixed, kCarriageList, true, 80}, 0, 79},
        LayoutCase{"FixedFortran", {kRecFixed, kCarriageFortran, true, 80}, 5, 79},
        LayoutCase{"FixedCompatDirect", {kRecFixed, kCarriageList, true, 80, 8192, f1::kDirect, kCompatDirect}, 0,
                   78},
        LayoutCase{"StreamNone", {kRecStream, kCarriageNone, true, 80}, 0, 80},
        LayoutCase{"StreamList", {kRecStream, kCarriageList, true, 80}, 0, 79},
        LayoutCase{"VariableNone", {kRecVariableDefault, kCarriageNone, false, 2048}, 4, 2044},
        LayoutCase{"VariableFortran", {kRecVariable, kCarriageFortran, true, 100}, 9, 95},
        LayoutCase{"StreamLfList", {kRecStreamLf, kCarriageList, true, 134}, 0, 133},
        LayoutCase{"StreamLfFortran", {kRecStreamLf, kCarriageFortran, true, 139}, 5, 138},
        LayoutCase{"StreamCrNone", {kRecStreamCr, kCarriageNone, true, 81}, 0, 80},
        LayoutCase{"SegmentedUnformatted", {kRecSegmented, kCarriageNone, false, 2052}, 4, 2052}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UnitFixture, LayoutOfSegmentedRecords) {
    Lub *unf = open_unit({kRecSegmented, kCarriageNone, false, 100});
    ASSERT_EQ(for__layout_output(unf), kSuccess);
    EXPECT_EQ(unf->rec_buf[2], 1);  // first-segment control word
    EXPECT_EQ(unf->rec_buf[3], 0);
    // Segmented records exist for unformatted units only, so layout refuses a formatted one with
    // an error instead of choosing positions.
    Lub *fmt = open_unit({kRecSegmented, kCarriageList, true, 100}, "g.dat");
    EXPECT_EQ(for__layout_output(fmt), severe(44));
}

TEST_F(UnitFixture, LayoutDropsReadAheadBeforeOutput) {
    Lub *lub = open_unit({}, "f.dat", "AB\r\nCD\r\nEF\r\n");
    ASSERT_EQ(for__get_record(lub), kSuccess);
    // The record just read ends at offset 4, so layout has to bring the file position back there
    // before the write. XY with its CR LF is as long as the record it replaces, bytes 4 to 7,
    // which leaves EF intact from offset 8.
    ASSERT_EQ(emit(lub, "XY"), kSuccess);
    // The write lands after the record just read, not after the read-ahead.
    EXPECT_EQ(bytes(), "AB\r\nXY\r\nEF\r\n");
    EXPECT_FALSE(lub->flags1 & f1::kReadBufferValid);
}

// ------------------------------------------------- byte-exact framing --

struct FramingCase {
    const char *name;
    UnitShape shape;
    std::vector<std::string> records;
    std::string expected;
    // Differs from records where framing pads or loses a boundary: AB and CD written as a bare
    // stream come back as the single record ABCD, and AB in a fixed length of 4 comes back with
    // its two blanks.
    std::vector<std::string> read_back;  // what the same layer reads from it
};

class FramingTest : public UnitFixture, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(FramingTest, WritesExactBytesOneWritePerRecordAndReadsThemBack) {
    const FramingCase &c = GetParam();
    Lub *lub = open_unit(c.shape);
    {
        // The log lives in its own block so that its destructor removes the observer before the
        // read back, and the count covers the emits alone.
        WriteLog log;
        for (const auto &r : c.records) ASSERT_EQ(emit(lub, r), kSuccess) << r;
        // One write per record means that prefix, data and suffix are joined in the buffer first.
        // Splitting them into several writes would leave the file bytes unchanged but fail here.
        EXPECT_EQ(log.writes.size(), c.records.size());
    }
    EXPECT_EQ(bytes(), c.expected);
    // Unformatted units get no console from open_unit, hence the null check. Reading ends an open
    // line by writing a line feed, so a mark left set could add a byte to the file about to be
    // read.
    if (lub->console) lub->console->line_open = 0;  // no owed LF in these record types
    rewind_unit(lub);
    status_t last = 0;
    EXPECT_EQ(read_all(lub, &last), c.read_back);
    // Checking for end of file separates a complete read from one that stopped early on bad
    // framing, since read_all stops at whatever failure comes first.
    EXPECT_EQ(last, severe(24));
}

constexpr uint32_t kBig = f2::kBigEndian;

// A variable record carries its length before and after the data, not counting those 8 bytes: ABC
// gives 3, ABC, 3. Carriage control does count: 0B after an open line becomes two line feeds, B
// and CR, so its length is 4. In a fixed list record the line feed lies inside the record length,
// so AB in 4 bytes gets one blank, then LF.
INSTANTIATE_TEST_SUITE_P(
    Records, FramingTest,
    ::testing::Values(
        FramingCase{"StreamLfList", {kRecStreamLf, kCarriageList}, {"AB", "", "C"}, "AB\r\n\r\nC\r\n", {"AB", "", "C"}},
        FramingCase{"StreamLfNone", {kRecStreamLf, kCarriageNone, true, 81}, {"AB"}, "AB\r\n", {"AB"}},
        FramingCase{"StreamCrNone", {kRecStreamCr, kCarriageNone, true, 81}, {"AB", "C"}, "AB\rC\r", {"AB", "C"}},
        FramingCase{"StreamCrList", {kRecStreamCr, kCarriageList}, {"AB", "C"}, "AB\r\nC\r\n", {"AB", "C"}},
        FramingCase{"StreamNone", {kRecStream, kCarriageNone, true, 80}, {"AB", "CD"}, "ABCD", {"ABCD"}},
        FramingCase{"StreamList", {kRecStream, kCarriageList, true, 80}, {"AB"}, "AB\n", {"AB\n"}},
        FramingCase{"FixedFormattedPadsBlanks", {kRecFixed, kCarriageNone, true, 4}, {"AB", "WXYZ"}, "AB  WXYZ",
                    {"AB  ", "WXYZ"}},
        FramingCase{"FixedUnformattedPadsZeros", {kRecFixed, kCarriageNone, false, 4}, {"AB"}, "AB\0\0"s,
                    {"AB\0\0"s}},
        FramingCase{"FixedListEndsInLf", {kRecFixed, kCarriageList, true, 4}, {"AB"}, "AB \n", {"AB \n"}},
        // Same bytes as gfortran's unformatted sequential files.
        FramingCase{"VariableLittleEndian", {kRecVariableDefault, kCarriageNone, false, 2048},
                    {"ABC", "DEFGH"},
                    "\x03\0\0\0ABC\x03\0\0\0\x05\0\0\0DEFGH\x05\0\0\0"s, {"ABC", "DEFGH"}},
        FramingCase{"VariableBigEndian", {kRecVariableDefault, kCarriageNone, false, 2048, 8192, 0, kBig}, {"ABC"},
                    "\0\0\0\x03" "ABC\0\0\0\x03"s, {"ABC"}},
        FramingCase{"VariableEmptyRecord", {kRecVariableDefault, kCarriageNone, false, 2048}, {""},
                    "\0\0\0\0\0\0\0\0"s, {""}},
        FramingCase{"VariableFortranFramesPrefixInside", {kRecVariable, kCarriageFortran, true, 100}, {" A", "0B"},
                    "\x02\0\0\0A\r\x02\0\0\0\x04\0\0\0\n\nB\r\x04\0\0\0"s, {"A\r", "\n\nB\r"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UnitFixture, SegmentedSegmentsAreFramedAndReadBack) {
    Lub *lub = open_unit({kRecSegmented, kCarriageNone, false, 2052});
    {
        WriteLog log;
        // One layout call is enough here, because emit_segment sets the position, the control word
        // and the high-water mark itself before each put.
        ASSERT_EQ(for__layout_output(lub), kSuccess);
        ASSERT_EQ(emit_segment(lub, 3, "ABC"), kSuccess);  // one segment: first and last
        ASSERT_EQ(emit_segment(lub, 1, "DE"), kSuccess);   // a record in three segments
        ASSERT_EQ(emit_segment(lub, 0, "F"), kSuccess);
        ASSERT_EQ(emit_segment(lub, 2, ""), kSuccess);
        EXPECT_EQ(log.writes.size(), 4u);
    }
    // The length word counts the control word and the data, but neither itself nor the zero that
    // pads odd data to an even size. ABC gives 2 + 3 = 5 and a pad byte, DE gives 2 + 2 = 4 and
    // none, and the empty last segment gives 2.
    EXPECT_EQ(bytes(), "\x05\0\x03\0" "ABC\0" "\x04\0\x01\0" "DE" "\x03\0\0\0F\0" "\x02\0\x02\0"s);
    rewind_unit(lub);
    status_t last = 0;
    // Each segment comes back as a separate record with its control word still in front and the
    // pad byte gone. Joining the segments into one logical record is not done at this level.
    EXPECT_EQ(read_all(lub, &last),
              (std::vector<std::string>{"\x03\0" "ABC"s, "\x01\0" "DE"s, "\0\0F"s, "\x02\0"s}));
    EXPECT_EQ(last, severe(24));
}

// ------------------------------------------ FORTRAN carriage control --

struct CarriageCase {
    const char *name;
    bool compat;
    std::vector<std::string> records;  // first character: the control character
    std::string expected;              // including the line feed owed at CLOSE
};

class FortranCarriageTest : public UnitFixture, public ::testing::WithParamInterface<CarriageCase> {};

TEST_P(FortranCarriageTest, PrefixesSuffixesAndOwedLineFeed) {
    const CarriageCase &c = GetParam();
    Lub *lub = open_unit({kRecStreamLf, kCarriageFortran, true, 139, 8192, 0,
                          c.compat ? f2::kCompatRecordFormat : 0u});
    {
        WriteLog log;
        for (const auto &r : c.records) ASSERT_EQ(emit(lub, r), kSuccess);
        EXPECT_EQ(log.writes.size(), c.records.size());
    }
    // The line feed of a FORTRAN record is owed until something follows it, so the last one has to
    // be asked for. This happens after the log has closed, since it is an extra write that belongs
    // to no record.
    ASSERT_EQ(for__end_open_line(lub, true), kSuccess);  // as CLOSE does
    EXPECT_EQ(bytes(), c.expected);
    EXPECT_FALSE(lub->console->line_open);
    EXPECT_FALSE(lub->console->prompt_pending);
}

// A blank record after an open line starts with the owed line feed: A and CR, then LF, B and CR,
// then the final LF. Plus leaves that line feed out, so B overprints A, and 1 puts a form feed in
// its place. Dollar and NUL write no CR after the text, and the closing call still adds a line
// feed after such a prompt.
INSTANTIATE_TEST_SUITE_P(
    Records, FortranCarriageTest,
    ::testing::Values(
        CarriageCase{"BlankThenBlank", false, {" A", " B"}, "A\r\nB\r\n"},
        CarriageCase{"ZeroFirstAndAfterARecord", false, {"0X", "0Y"}, "\nX\r\n\nY\r\n"},
        CarriageCase{"PlusOverprints", false, {" A", "+B"}, "A\rB\r\n"},
        CarriageCase{"OneStartsAPage", false, {"1P", "1Q"}, "\fP\r\fQ\r\n"},
        CarriageCase{"DollarPromptsThenNewLine", false, {"$NAME?", " X"}, "NAME?\nX\r\n"},
        CarriageCase{"DollarAfterOpenLine", false, {" A", "$B"}, "A\r\nB\n"},
        CarriageCase{"NulPromptsWithoutLineFeed", false, {" A", "\0B"s}, "A\rB\n"},
        CarriageCase{"UnlistedCharacterIsBlank", false, {"QA", "QB"}, "A\r\nB\r\n"},
        CarriageCase{"EmptyRecordIsBlank", false, {"", ""}, "\r\n\r\n"},
        CarriageCase{"CompatZero", true, {"0X", "0Y"}, "\r\nX\r\n\r\nY\r\n"},
        CarriageCase{"CompatOne", true, {"1P", "1Q"}, "\f\r \rP\r\n\f\r \rQ\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UnitFixture, FortranRecordsSetTheLineStateOfTheSharedFile) {
    Lub *lub = open_unit({kRecStreamLf, kCarriageFortran, true, 139});
    SharedFile *sf = lub->console;
    ASSERT_EQ(emit(lub, " A"), kSuccess);
    EXPECT_TRUE(sf->line_open);
    EXPECT_FALSE(sf->prompt_pending);
    // The owner is recorded so that the owed line feed can go out through this unit's handle, even
    // when another unit causes it to be written.
    EXPECT_EQ(sf->line_owner, lub);
    ASSERT_EQ(emit(lub, "$P"), kSuccess);
    EXPECT_FALSE(sf->line_open);
    EXPECT_TRUE(sf->prompt_pending);
    ASSERT_EQ(emit(lub, "+Q"), kSuccess);
    EXPECT_TRUE(sf->line_open);
    EXPECT_FALSE(sf->prompt_pending);
}

TEST_F(UnitFixture, RepositioningEndsTheOpenLineWhereItBelongs) {
    Lub *lub = open_unit({kRecStreamLf, kCarriageFortran, true, 139});
    ASSERT_EQ(emit(lub, " A"), kSuccess);
    ASSERT_EQ(emit(lub, " B"), kSuccess);
    // The line feed has to be written while the file position is still behind B. After the seek it
    // would overwrite the A at offset 0.
    ASSERT_EQ(for__reposition(lub, 0), kSuccess);  // as REWIND does before it seeks
    EXPECT_EQ(bytes(), "A\r\nB\r\n");
    rewind_unit(lub);
    EXPECT_EQ(read_all(lub), (std::vector<std::string>{"A", "B"}));
    // Same bytes as before the rewind: the line feed was paid once, and reading adds no second
    // one.
    EXPECT_EQ(bytes(), "A\r\nB\r\n");
}

// ----------------------------------------------- shared line state --

TEST_F(UnitFixture, TwoUnitsOnOneFileShareTheOwedLineFeed) {
    Lub *fortran = open_unit({kRecStreamLf, kCarriageFortran, true, 139});
    // Passing the first unit's handle keeps open_unit from creating the file afresh, and passing
    // its console makes both units see the same line state.
    Lub *list = open_unit({kRecStreamLf, kCarriageList}, "", "", fortran->os_handle, fortran->console);
    WriteLog log;
    ASSERT_EQ(emit(fortran, " A"), kSuccess);
    ASSERT_EQ(emit(list, "B"), kSuccess);  // owes the LF of A's line first
    ASSERT_EQ(emit(fortran, " C"), kSuccess);
    EXPECT_EQ(bytes(), "A\r\nB\r\nC\r");
    // The line feed owed for A is a write of its own, ahead of the list record. B ends its own
    // line with CR LF and leaves nothing owed, so C starts without one.
    EXPECT_EQ(log.writes, (std::vector<std::string>{"A\r", "\n", "B\r\n", "C\r"}));
    EXPECT_TRUE(fortran->console->line_open);
}

TEST_F(UnitFixture, ListRecordsAfterAPromptGetOneLineFeedOnly) {
    Lub *fortran = open_unit({kRecStreamLf, kCarriageFortran, true, 139});
    Lub *list = open_unit({kRecStreamLf, kCarriageList}, "", "", fortran->os_handle, fortran->console);
    ASSERT_EQ(emit(fortran, "$P"), kSuccess);
    ASSERT_EQ(emit(list, "X"), kSuccess);
    ASSERT_EQ(emit(list, "Y"), kSuccess);
    // The prompt is ended by a bare LF before X. That uses up the pending mark, so Y follows the
    // CR LF of X directly.
    EXPECT_EQ(bytes(), "P\nX\r\nY\r\n");
}

TEST_F(UnitFixture, ReadingEndsTheLineLeftOpenByAnotherUnit) {
    Lub *out = open_unit({kRecStreamLf, kCarriageFortran, true, 139}, "out.txt");
    // This unit has its own file and handle but the console of the other unit, so its read finds
    // the line left open there.
    Lub *in = open_unit({}, "in.txt", "ANSWER\r\n", 0, out->console);
    ASSERT_EQ(emit(out, " A"), kSuccess);
    ASSERT_EQ(for__get_record(in), kSuccess);
    EXPECT_EQ(bytes("out.txt"), "A\r\n");  // the LF went to the owner's handle
    EXPECT_EQ(current_record(in), "ANSWER");
    EXPECT_FALSE(out->console->line_open);

    // A prompt keeps the cursor after it: no line feed before the input.
    ASSERT_EQ(emit(out, "$NAME? "), kSuccess);
    rewind_unit(in);
    ASSERT_EQ(for__get_record(in), kSuccess);
    EXPECT_EQ(bytes("out.txt"), "A\r\nNAME? ");
    // The read uses up the prompt mark without writing anything.
    EXPECT_FALSE(out->console->prompt_pending);
}

TEST_F(UnitFixture, PromptFixupSuppressesTheLineEndOnce) {
    Lub *lub = open_unit({kRecStreamLf, kCarriageList});
    // With list carriage control the mark drops the line end of one record and is then cleared, so
    // X continues the line of the prompt and gets the usual CR LF.
    lub->flags2 |= f2::kPromptFixup;
    ASSERT_EQ(emit(lub, "File? "), kSuccess);
    EXPECT_FALSE(lub->flags2 & f2::kPromptFixup);
    ASSERT_EQ(emit(lub, "X"), kSuccess);
    EXPECT_EQ(bytes(), "File? X\r\n");

    Lub *none = open_unit({kRecStreamLf, kCarriageNone, true, 81}, "n.txt");
    none->flags2 |= f2::kPromptFixup;  // NONE keeps the mark for every record
    ASSERT_EQ(emit(none, "A"), kSuccess);
    ASSERT_EQ(emit(none, "B"), kSuccess);
    EXPECT_EQ(bytes("n.txt"), "AB");
}

// ------------------------------------------------- terminal records --

// Deferred records and the terminal variant need the process's standard
// output handle, so they run in a child whose output is captured.
TEST(TerminalRecords, DeferredRecordsLeaveTextOnTheScreen) {
    // Runs one case in a child with a unit built by hand, as UnitFixture is not used here. The
    // exit codes tell the failures apart: 3 for a failed write, 4 when the deferred record did not
    // set after_text, 5 when after_text is still set at the end.
    auto run = [](uint8_t carriage, uint32_t flags2, const std::vector<std::string> &records) {
        return run_in_child([&] {
            Lub lub{};
            SharedFile sf{};
            void *block = nullptr;
            for__get_vm(256, 0, &block);
            lub.rec_buf = static_cast<char *>(block);
            lub.buf_size = 256;
            lub.recl_bytes = 139;
            lub.rec_type = kRecStreamLf;
            lub.carriage = carriage;
            lub.flags1 = f1::kConnected | f1::kFormatted;
            lub.flags2 = flags2;
            lub.os_handle = platform::get_std_handle(platform::StdStream::Output);
            lub.console = &sf;
            bool first = true;
            for (const auto &r : records) {
                sf.deferred = first;  // the first record is the deferred one
                sf.deferred_owner = &lub;
                if (emit(&lub, r) != kSuccess) std::exit(3);
                if (first && !sf.after_text) std::exit(4);
                first = false;
            }
            if (sf.after_text) std::exit(5);
        });
    };
    struct Case {
        uint8_t carriage;
        uint32_t flags2;
        std::vector<std::string> records;
        std::string screen;
    };
    const uint32_t kTerminal = f2::kStandardMode;
    const uint32_t kCompat = f2::kStandardMode | f2::kCompatRecordFormat;
    // Q is deferred and gets no CR. A blank record then adds no line feed, so R joins it, while S
    // starts a new line as usual. Plus first returns to the start of the line, and zero gives two
    // line feeds. The FORTRAN cases end in a bare CR because nothing asks for the last owed line
    // feed.
    for (const Case &c : {
             Case{kCarriageList, 0, {"Name? ", "X"}, "Name? X\r\n"},
             Case{kCarriageNone, 0, {"Name? ", "X"}, "Name? X\r\n"},
             // The record after the deferred text continues its screen line.
             Case{kCarriageFortran, kTerminal, {" Q", " R", " S"}, "QR\r\nS\r"},
             Case{kCarriageFortran, kCompat, {" Q", " R"}, "Q R\r"},  // the blank is written
             Case{kCarriageFortran, kTerminal, {" Q", "+R"}, "Q\rR\r"},
             Case{kCarriageFortran, kTerminal, {" Q", "0R"}, "Q\n\nR\r"},
         }) {
        ChildResult r = run(c.carriage, c.flags2, c.records);
        EXPECT_EQ(r.exit_code, 0) << c.screen;
        EXPECT_EQ(r.out, c.screen);
    }
}

// --------------------------------------------------- truncation etc. --

TEST_F(UnitFixture, TruncateAfterWriteCutsTheOldTailOnce) {
    Lub *lub = open_unit({}, "f.dat", "OLD1\r\nOLD2\r\nOLD3\r\n");
    lub->flags1 |= f1::kTruncateAfterWrite;
    // NEW with its CR LF is 5 bytes and covers only part of the first old record, so without the
    // cut the file would go on with a stray LF and the other two records.
    ASSERT_EQ(emit(lub, "NEW"), kSuccess);
    EXPECT_EQ(bytes(), "NEW\r\n");
    EXPECT_FALSE(lub->flags1 & f1::kTruncateAfterWrite);
    ASSERT_EQ(emit(lub, "MORE"), kSuccess);
    EXPECT_EQ(bytes(), "NEW\r\nMORE\r\n");
}

TEST_F(UnitFixture, WriteFailureSavesTheOsError) {
    Lub *lub = open_unit({});
    // The real handle is closed here because the next line drops the last reference to it.
    platform::close_handle(lub->os_handle);
    lub->os_handle = 60;  // not open
    EXPECT_EQ(emit(lub, "X"), severe(38));
    EXPECT_EQ(lub->os_error, platform::kErrorInvalidHandle);
    // Zero makes TearDown skip the close, which it does for positive handles only.
    lub->os_handle = 0;
}

TEST_F(UnitFixture, BufferGrowsForRecordsAndTheirFraming) {
    // A record filling the whole buffer still gets its CR LF.
    Lub *lub = open_unit({kRecStreamLf, kCarriageList, true, 64, 64});
    ASSERT_EQ(for__layout_output(lub), kSuccess);
    ASSERT_EQ(for__grow_output(lub, 200), kSuccess);
    EXPECT_GE(lub->rec_end - lub->rec_pos, 200);
    // Growth goes in steps of at least 512 bytes, even where 200 were asked for, so that small
    // extensions do not each cause a new allocation.
    EXPECT_GE(lub->buf_size, 64u + 512u);
    std::string line(200, 'x');
    // The position is taken from the unit again after growing, because the buffer may have moved.
    // Pointers saved before the call must not be used.
    std::memcpy(lub->rec_pos, line.data(), line.size());
    lub->rec_pos += line.size();
    ASSERT_EQ(for__put_record(lub), kSuccess);

    Lub *full = open_unit({kRecVariableDefault, kCarriageNone, false, 16, 16}, "v.dat");
    ASSERT_EQ(for__layout_output(full), kSuccess);
    // Layout leaves the end at 12 to keep room for the trailing length. Moving the position to 16
    // uses up that room, so the put has to grow the buffer before it can add the 4 bytes. The data
    // runs from 4 to 15, which is the length 12 in both frames.
    full->rec_pos = full->rec_buf + 16;  // data up to the very end of the buffer
    std::memset(full->rec_buf + 4, 'v', 12);
    ASSERT_EQ(for__put_record(full), kSuccess);
    EXPECT_EQ(bytes("v.dat"), "\x0c\0\0\0vvvvvvvvvvvv\x0c\0\0\0"s);
    EXPECT_EQ(bytes(), line + "\r\n");
}

TEST_F(UnitFixture, GrowthThatCannotBeHadOverflowsTheRecord) {
    Lub *lub = open_unit({kRecStreamLf, kCarriageList, true, 64, 64});
    ASSERT_EQ(for__layout_output(lub), kSuccess);
    char *buffer = lub->rec_buf;
    lub->rec_pos += 16;  // the record cannot pass 4 GB
    // 16 bytes used plus 0xFFFFFFF0 is exactly 2 to the power 32, which wraps to 0 in 32-bit
    // arithmetic. The sum has to be checked before it is taken as a size.
    EXPECT_EQ(for__grow_output(lub, 0xFFFFFFF0u), severe(66));
    EXPECT_EQ(lub->rec_buf, buffer);
    EXPECT_EQ(lub->buf_size, 64u);
    // A refused growth leaves buffer, size and end as they were, so the unit still matches its
    // block. The end is 64 less the byte kept for the line end.
    EXPECT_EQ(lub->rec_end, buffer + 63);
}

TEST_F(UnitFixture, FramingWithoutMemoryOverflowsTheRecord) {
    Lub *lub = open_unit({kRecVariableDefault, kCarriageNone, false, 16, 16});
    ASSERT_EQ(for__layout_output(lub), kSuccess);
    lub->rec_pos = lub->rec_buf + 16;  // the trailer needs 4 more bytes
    vm_fail_next(2);                   // neither 512 more bytes nor the 4 needed
    EXPECT_EQ(for__put_record(lub), severe(66));
    // Turns the forced failures off so that they cannot reach allocations made later.
    vm_fail_next(0);
    // The failure comes before any write, so no record without its trailer reaches the file.
    EXPECT_EQ(bytes(), "");
    EXPECT_EQ(lub->buf_size, 16u);
}

TEST_F(UnitFixture, HighWaterMarkDecidesTheRecordLength) {
    Lub *lub = open_unit({});
    ASSERT_EQ(for__layout_output(lub), kSuccess);
    std::memcpy(lub->rec_pos, "ABCDE", 5);
    lub->rec_hwm = 5;
    // The position now says 2 bytes and the mark says 5. The record takes the larger of the two,
    // otherwise CDE would be lost. After emit, which leaves the mark at 0, the position decides.
    lub->rec_pos += 2;  // tabbed back after writing
    ASSERT_EQ(for__put_record(lub), kSuccess);
    EXPECT_EQ(bytes(), "ABCDE\r\n");
}

}  // namespace
}  // namespace tvkrmd::test
