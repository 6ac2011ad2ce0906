// Formatted statements on units that are not connected yet: the implicit
// connection of PRINT, of a numbered unit, and of a READ of a missing file.
#include "fmt_support.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/open.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

// The I3 field turns 42 into " 42", so each line reads "x= 42". The $ in the second format keeps
// its record from ending the line, which is why the third write continues straight after "Name? "
// and only two CR LF pairs appear.
TEST(ImplicitConnection, PrintAndPromptOnStandardOutput) {
    auto result = run_in_child([] {
        Format line("('x=',I3)"), prompt("(A,$)");
        const int32_t n = 42;
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder a, b, c;
        a.ref(TVKRMD_TYPE_INT4, &n).end();
        b.chars("Name? ").end();
        c.ref(TVKRMD_TYPE_INT4, &n).end();
        for_write_seq_fmt(sb, -1, 0, a.d(), a.a(), line.compiled);
        for_write_seq_fmt(sb, -1, 0, b.d(), b.a(), prompt.compiled);
        for_write_seq_fmt(sb, -1, 0, c.d(), c.a(), line.compiled);
    });
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "x= 42\r\nName? x= 42\r\n");
}

TEST(ImplicitConnection, NumberedUnitAndMissingInput) {
    TempDir dir;
    ChildOptions options;
    options.cwd = dir.path;
    // A value inherited for either variable could name another file for the unit, and fort.12
    // would then not turn up in the temporary directory.
    options.unset_env = {"FORT12", "FORT13"};
    auto result = run_in_child([] {
        Format f("(A)");
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder w;
        w.chars("hello").end();
        // A failed assertion in the child would not reach the parent's test result, so each step
        // has its own exit code: 3 for the WRITE, 4 for the READ.
        if (for_write_seq_fmt(sb, 12, 0, w.d(), w.a(), f.compiled) != 0) _exit(3);
        char got[6] = {};
        CallBuilder r;
        r.chars(got, 5).end();
        // IOSTAT makes the missing file come back as a value, and 29 is the only one the child
        // turns into success.
        int32_t missing = for_read_seq_fmt(sb, 13, TVKRMD_CTL_IOSTAT, r.d(), r.a(), f.compiled);
        _exit(missing == 29 ? 0 : 4);
    }, options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("fort.12")), "hello\r\n");
}

// OPEN keyword lists: CHARACTER values and INTEGER*4 values in line.
struct OpenList {
    CallBuilder b;
    OpenList &text(int code, const char *value) {
        // The length travels beside the pointer, since a Fortran CHARACTER value has no
        // terminating NUL.
        b.keyword(56, 4, code, 0).text(value, static_cast<uint32_t>(std::strlen(value)));
        return *this;
    }
    OpenList &number(int code, int32_t value) {
        b.keyword(9, 1, code, 0).word(static_cast<uint32_t>(value));
        return *this;
    }
};
constexpr int kAccess = 2, kFile = 13, kForm = 15, kRecl = 21, kStatus = 26;

void close_unit(int32_t unit) {
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder none;
    none.end();
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_EQ(for_close(sb, unit, 0, none.d(), none.a()), 0);
}

// Through OPEN and CLOSE: the connection's record layout, blank and pad
// modes meet the formatted statements, and CLOSE releases the format state.
TEST(OpenedUnits, DirectFileWrittenAsGfortranWritesIt) {
    TempDir dir;
    std::string path = dir.file("d.txt");
    OpenList open;
    open.text(kFile, path.c_str()).text(kAccess, "DIRECT").number(kRecl, 10).text(kForm, "FORMATTED")
        .text(kStatus, "REPLACE").b.end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_open(sb, 12, 0, open.b.d(), open.b.a()), 0);
    Format f("(A)");
    CallBuilder second, first;
    second.chars("second").end();
    first.chars("first").end();
    // Record 2 goes first to show that the record number sets the position. With RECL 10 it fills
    // bytes 10 to 19, and blanks pad both records with no line ends between them.
    ASSERT_EQ(for_write_dir_fmt(sb, 12, 0, second.d(), second.a(), 2, f.compiled), 0);
    ASSERT_EQ(for_write_dir_fmt(sb, 12, 0, first.d(), first.a(), 1, f.compiled), 0);
    close_unit(12);
    EXPECT_EQ(read_file(path), "first     second    ");
}

TEST(OpenedUnits, SequentialFileWithTheDefaultBlankAndPadModes) {
    TempDir dir;
    std::string path = dir.file("s.txt");
    write_file(path, "123\r\n12,34\r\n");
    OpenList open;
    open.text(kFile, path.c_str()).text(kStatus, "OLD").b.end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_open(sb, 12, 0, open.b.d(), open.b.a()), 0);
    Format one("(I5)"), two("(I5,I5)");
    int32_t a = 0, b = 0, c = 0;
    CallBuilder r1, r2;
    r1.ref(TVKRMD_TYPE_INT4, &a).end();
    r2.ref(TVKRMD_TYPE_INT4, &b).ref(TVKRMD_TYPE_INT4, &c).end();
    ASSERT_EQ(for_read_seq_fmt(sb, 12, 0, r1.d(), r1.a(), one.compiled), 0);
    ASSERT_EQ(for_read_seq_fmt(sb, 12, 0, r2.d(), r2.a(), two.compiled), 0);
    close_unit(12);
    // Record "123" is two columns short of I5; blanks read as zeros would give 12300.
    EXPECT_EQ(a, 123) << "padding blanks are ignored";
    // The comma ends the first I5 field after two columns, so the second starts at "34" and is
    // padded in turn.
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 34);
}

}  // namespace
