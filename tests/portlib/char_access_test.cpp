// Character access to units, mixed with OPEN, READ, WRITE and CLOSE on the
// same unit the way compiled code and the portability layer call them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forrtl/lub.hpp"
#include "forrtl/reentrancy.hpp"
#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "support/scratch_files.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/errors.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/io_list_input.h"
#include "tvkrmd/open.h"
#include "tvkrmd/portlib.h"

namespace {

using tvkrmd::test::CallBuilder;
using tvkrmd::test::read_file;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

// The tests drive a connected unit through record statements and character routines and check that
// both work on one buffer and one file position. Small helpers build an argument list, call the
// runtime entry and hand back its status. The fixture writes the starting content to a scratch
// file, connects the unit to it and disconnects it after the test. Output is checked by closing
// the unit first and then reading the file from disk. Tests on the standard streams run in a child
// process, which reports through its own output.
constexpr int32_t kUnit = 17;
constexpr int kKeyAccess = 2;
constexpr int kKeyFile = 13;
constexpr int kKeyForm = 15;

// OPEN (unit, FILE=path, ACCESS=access[, FORM=form]).
int32_t open_unit(int32_t unit, const std::string &path, const char *access, const char *form = nullptr) {
    CallBuilder b;
    b.keyword(56, 4, kKeyFile, 0).text(path.data(), uint32_t(path.size()));
    // A null access or form leaves its keyword out of the list altogether, which is different from
    // passing an empty value.
    if (access) b.keyword(56, 4, kKeyAccess, 0).text(access, uint32_t(std::strlen(access)));
    if (form) b.keyword(56, 4, kKeyForm, 0).text(form, uint32_t(std::strlen(form)));
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_open(sb, unit, 0, b.d(), b.a());
}

int32_t close_unit(int32_t unit) {
    CallBuilder b;
    b.keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    return for_close(sb, unit, 0, b.d(), b.a());
}

// Writes text as one list-directed record. The record gains a leading blank and ends in CR LF, so
// "ab" takes five bytes in the file: " ab\r\n".
int32_t write_text(int32_t unit, const std::string &text) {
    CallBuilder b;
    b.chars(text.data(), int32_t(text.size())).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_seq_lis(sb, unit, 0, b.d(), b.a());
}

// READ (unit, *, IOSTAT=) into a CHARACTER*16; returns the value trimmed.
std::string read_text(int32_t unit, int32_t *result) {
    char value[16];
    // Blanks go in first so that a READ which stores nothing, as at end of file, still leaves a
    // value that trims to an empty string.
    std::memset(value, ' ', sizeof value);
    CallBuilder b;
    b.chars(value, sizeof value).end();
    // With IOSTAT requested, the outcome comes back through result, for example 0 for success and
    // -1 at end of file.
    uintptr_t sb[3] = {0, 0, 0};
    *result = for_read_seq_lis(sb, unit, TVKRMD_CTL_IOSTAT, b.d(), b.a());
    std::string s(value, sizeof value);
    // On an all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Collects characters until a negative value comes back. End of file (-2) and failure (-1) both
// stop the loop, so the string alone does not tell which it was. The value is held as int32_t so
// that these codes are tested before it is narrowed to char.
std::string read_all_chars(int32_t unit) {
    std::string s;
    for (int32_t c; (c = __msportlib_d_readchar(unit)) >= 0;) s.push_back(char(c));
    return s;
}

// Holds one scratch file and remembers whether kUnit is connected to it. A test may close the unit
// early to look at the file, or close and open it again with other content. The member dir has to
// stay declared before path, whose initializer uses it.
struct CharAccess : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("chars.txt");
    bool opened = false;
    void open(const std::string &content, const char *access = "SEQUENTIAL", const char *form = nullptr) {
        write_file(path, content);
        // A failed ASSERT returns from this helper only, so the test body goes on. The flag then
        // stays false and no CLOSE is tried for a unit that was not connected.
        ASSERT_EQ(open_unit(kUnit, path, access, form), 0);
        opened = true;
    }
    void close() {
        if (opened) {
            EXPECT_EQ(close_unit(kUnit), 0);
        }
        // The flag is cleared even if CLOSE failed, so TearDown does not close the unit a second
        // time.
        opened = false;
    }
    // Runs before the fixture's members are destroyed, so the unit is disconnected while dir still
    // exists.
    void TearDown() override { close(); }
};

TEST_F(CharAccess, CrLfIsOneLineFeedThenEndOfFile) {
    open("a\r\nb");
    EXPECT_EQ(__msportlib_d_readchar(kUnit), 'a');
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '\n');
    EXPECT_EQ(__msportlib_d_readchar(kUnit), 'b');
    EXPECT_EQ(__msportlib_d_readchar(kUnit), -2);
    EXPECT_EQ(__msportlib_d_readchar(kUnit), -2) << "end of file stays";
}

TEST_F(CharAccess, BytesUnchangedOnUnformattedFile) {
    // FORM=BINARY switches the line-end handling off: six bytes go in and the same six come out,
    // with both CRs in place.
    open("a\r\nb\rc", "SEQUENTIAL", "BINARY");
    EXPECT_EQ(read_all_chars(kUnit), "a\r\nb\rc");
}

TEST_F(CharAccess, LoneCrStaysAndTheNextByteIsKept) {
    // Deciding about a CR needs a look at the byte after it, and that byte must not be lost. The
    // first CR is followed by y, so both are returned. Of the last two CRs, the first stays and
    // the second joins the LF, so six bytes give five characters.
    open("x\ry\r\r\n");
    EXPECT_EQ(read_all_chars(kUnit), "x\ry\r\n");
}

// A CR LF split across two physical reads: the CR is the last byte the
// first read brings into the buffer.
TEST_F(CharAccess, CrLfAcrossTheBufferBoundaryIsOneLineFeed) {
    // This first OPEN serves only to learn the unit's buffer size. The size is copied out before
    // the unit is closed and opened again with content made to fit it.
    open("");
    const uint32_t size = tvkrmd::test::unit_block(kUnit)->buf_size;
    close();
    // Keeps size - 1 from wrapping to a huge unsigned length and makes sure that something
    // precedes the CR.
    ASSERT_GT(size, 1u);
    // With size - 1 filler bytes the CR takes the last place in the buffer. For a buffer of 1024
    // bytes that is 1023 times x, the CR as byte 1024 and the LF at the start of the next read.
    const std::string head(size - 1, 'x');
    open(head + "\r\ny");
    EXPECT_EQ(read_all_chars(kUnit), head + "\ny");
}

// On a pipe every read ends where the data ends: a CR at the end of the
// input is returned as it is.
TEST(CharAccessPipe, CrAtEndOfInputStays) {
    tvkrmd::test::ChildOptions options;
    options.stdin_text = "ab\r\ncd\r";
    auto r = tvkrmd::test::run_in_child(
        [] {
            std::string s = read_all_chars(5);
            // Hex digits keep CR and LF visible in the captured output. The cast stops a byte
            // above 7f from being sign-extended into eight digits.
            for (char c : s) std::printf("%02x", static_cast<unsigned char>(c));
        },
        options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // CR LF arrives as the single 0a, while the CR with nothing after it arrives as 0d.
    EXPECT_EQ(r.out, "61620a63640d");
}

TEST_F(CharAccess, ReadStatementsAndCharactersShareTheBuffer) {
    open("'line1'\r\nxy\r\n'line3'\r\n");
    // A value that no READ here is expected to give, so a result that was never stored would show.
    int32_t result = -99;
    EXPECT_EQ(read_text(kUnit, &result), "line1");
    EXPECT_EQ(result, 0);
    // The READ consumed its whole record including the CR LF, so the next character is the first
    // one of the second line.
    EXPECT_EQ(__msportlib_d_readchar(kUnit), 'x');
    EXPECT_EQ(__msportlib_d_readchar(kUnit), 'y');
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '\n');
    EXPECT_EQ(read_text(kUnit, &result), "line3");
    EXPECT_EQ(result, 0);
    read_text(kUnit, &result);
    EXPECT_EQ(result, -1) << "end of file after the last record";
}

TEST_F(CharAccess, WritecharInterleavesWithWrite) {
    open("");
    EXPECT_EQ(write_text(kUnit, "ab"), 0);
    // The character routine adds no leading blank as WRITE does, but a '\n' is stored as CR LF.
    // The next WRITE therefore starts on a fresh line.
    EXPECT_EQ(__msportlib_d_writechar(kUnit, 'x'), 0);
    EXPECT_EQ(__msportlib_d_writechar(kUnit, '\n'), 0);
    EXPECT_EQ(write_text(kUnit, "cd"), 0);
    close();
    EXPECT_EQ(read_file(path), " ab\r\nx\r\n cd\r\n");
}

// As a sequential WRITE, the first character written ends the file there.
TEST_F(CharAccess, WritecharAfterReadingLandsAtTheReadPosition) {
    open("one\r\ntwo\r\n");
    EXPECT_EQ(__msportlib_d_readchar(kUnit), 'o');
    // The read position is 1, even if the buffer already holds more of the file. N and e land at
    // offsets 1 and 2, and the rest of the old content is gone.
    EXPECT_EQ(__msportlib_d_writechar(kUnit, 'N'), 0);
    EXPECT_EQ(__msportlib_d_writechar(kUnit, 'e'), 0);
    close();
    EXPECT_EQ(read_file(path), "oNe");
}

TEST_F(CharAccess, SeekAndPositionRoundTrip) {
    open("0123456789");
    EXPECT_EQ(__msportlib_d_curpos(kUnit), 0);
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '0');
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '1');
    EXPECT_EQ(__msportlib_d_curpos(kUnit), 2) << "read-ahead is not counted";
    // Origin 1 counts from the position the program sees: 2 + 3 = 5. Counting from the end of the
    // bytes already read ahead would land elsewhere.
    EXPECT_EQ(__msportlib_d_fseek(kUnit, 3, 1), 0);
    EXPECT_EQ(__msportlib_d_curpos(kUnit), 5);
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '5');
    // Origin 2 counts from the end of the file: 10 - 2 = 8.
    EXPECT_EQ(__msportlib_d_fseek(kUnit, -2, 2), 0);
    EXPECT_EQ(__msportlib_d_curpos(kUnit), 8);
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '8');
    EXPECT_EQ(__msportlib_d_fseek(kUnit, 1, 0), 0);
    EXPECT_EQ(__msportlib_d_readchar(kUnit), '1');
    EXPECT_EQ(__msportlib_d_fseek(kUnit, 0, 3), -1) << "origin outside 0..2";
}

TEST_F(CharAccess, PositionCountsOutputNotYetWritten) {
    open("");
    EXPECT_EQ(write_text(kUnit, "abc"), 0);
    // The record " abc\r\n" counts one blank, three letters and two line-end bytes, which makes 6.
    EXPECT_EQ(__msportlib_d_curpos(kUnit), 6);
    EXPECT_EQ(__msportlib_d_writechar(kUnit, 'z'), 0);
    EXPECT_EQ(__msportlib_d_curpos(kUnit), 7);
}

TEST_F(CharAccess, WriteAfterSeekTruncates) {
    open("abcdef");
    // A seek with no earlier read must move the write position too: "ab" is kept, Z replaces c,
    // and "def" is cut off.
    EXPECT_EQ(__msportlib_d_fseek(kUnit, 2, 0), 0);
    EXPECT_EQ(__msportlib_d_writechar(kUnit, 'Z'), 0);
    close();
    EXPECT_EQ(read_file(path), "abZ");
}

TEST_F(CharAccess, HandleAndName) {
    open("");
    char name[512];
    // The length goes in as the size of the buffer and comes back as the length of the name.
    int32_t length = sizeof name;
    const int32_t handle = __msportlib_d_gethandle(kUnit, name, &length);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(std::string(name), path);
    EXPECT_EQ(length, int32_t(path.size()));
    char small[4] = {'?', '?', '?', '?'};
    int32_t small_length = sizeof small;
    EXPECT_EQ(__msportlib_d_gethandle(kUnit, small, &small_length), handle);
    // The handle is still returned when the name does not fit. The length keeps the value passed
    // in, so it does not tell how much room is needed.
    EXPECT_EQ(small_length, 4) << "a name that does not fit is not stored";
    EXPECT_EQ(small[0], '?');
}

TEST(CharAccessUnits, UnconnectedUnitFailsAndLeavesTheRecord) {
    const int32_t unit = 73;
    EXPECT_EQ(__msportlib_d_readchar(unit), -1);
    EXPECT_EQ(__msportlib_d_writechar(unit, 'a'), -1);
    EXPECT_EQ(__msportlib_d_curpos(unit), -1);
    EXPECT_EQ(__msportlib_d_fseek(unit, 0, 0), -1);
    EXPECT_EQ(__msportlib_d_gethandle(unit, nullptr, nullptr), -1);
    // The last three start at 1 so that the zeros expected below prove a store, while status
    // starts at 0 so that a nonzero value proves one.
    int32_t status = 0, os = 0, z1 = 1, u = 1, z2 = 1;
    for_errsns(&status, &os, &z1, &u, &z2);
    EXPECT_NE(status, 0) << "the failure is in the error record";
    EXPECT_EQ(z1, 0);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(z2, 0);
    EXPECT_EQ(__msportlib_d_readchar(-9), -1) << "an invalid unit number";
}

// Units 5 and 6 connect themselves to the standard streams.
TEST(CharAccessUnits, StandardUnitsConnectImplicitly) {
    tvkrmd::test::ChildOptions options;
    options.stdin_text = "hi\n";
    auto r = tvkrmd::test::run_in_child(
        [] {
            char line[8];
            const int32_t n = GETSTRQQ(line, sizeof line);
            // Only the n characters read are echoed. The rest of line is blank fill, and the line
            // end is not part of the count.
            for (int32_t i = 0; i < n; ++i) __msportlib_d_writechar(6, line[i]);
            __msportlib_d_writechar(6, '!');
            __msportlib_d_writechar(6, '\n');
            // The precision in %.8s is needed because line has no terminating null. This text must
            // follow the characters written to unit 6, so the expected output also checks the
            // order of the two.
            std::printf("[%.8s]%d", line, n);
        },
        options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "hi!\r\n[hi      ]2");
}

}  // namespace
