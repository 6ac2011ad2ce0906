// Counts at the top of their range: the largest repeat count of a format
// when the list goes on in _xmit calls, and the largest record number of a
// direct-access file, past which no record exists.
#include <sys/stat.h>

#include <climits>
#include <string>

#include "fmt_support.hpp"
#include "tvkrmd/control_word.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

// (I5,2147483647I5) with one item in the entry call and two in the _xmit
// call: each call ends on a use of the repeated descriptor that found no
// item, which the next call makes again.
TEST(FormatBoundaries, LargestRepeatCountAcrossXmitCalls) {
    for (const uint32_t options : {0u, uint32_t(TVKRMD_CTL_RELAXED_TYPES)}) {
        SCOPED_TRACE(options ? "relaxed type matching" : "direct path");
        Format f("(I5,2147483647I5)");
        int32_t v[3] = {1, 2, 3};
        char record[16] = "...............";
        CallBuilder entry, xmit;
        entry.chars(record, 15).ref(TVKRMD_TYPE_INT4, &v[0]).more();
        xmit.ref(TVKRMD_TYPE_INT4, &v[1]).more();
        CallBuilder last;
        last.ref(TVKRMD_TYPE_INT4, &v[2]).end();
        uintptr_t sb[3] = {0, 0, 0};
        ASSERT_EQ(for_write_int_fmt(sb, options, entry.d(), entry.a(), f.arg(options)), 0);
        ASSERT_EQ(for_write_int_fmt_xmit(sb, xmit.d(), xmit.a()), 0);
        ASSERT_EQ(for_write_int_fmt_xmit(sb, last.d(), last.a()), 0);
        EXPECT_EQ(std::string(record, 15), "    1    2    3");

        int32_t got[3] = {0, 0, 0};
        CallBuilder in_entry, in_xmit, in_last;
        in_entry.chars(record, 15).ref(TVKRMD_TYPE_INT4, &got[0]).more();
        in_xmit.ref(TVKRMD_TYPE_INT4, &got[1]).more();
        in_last.ref(TVKRMD_TYPE_INT4, &got[2]).end();
        ASSERT_EQ(for_read_int_fmt(sb, options, in_entry.d(), in_entry.a(), f.arg(options)), 0);
        ASSERT_EQ(for_read_int_fmt_xmit(sb, in_xmit.d(), in_xmit.a()), 0);
        ASSERT_EQ(for_read_int_fmt_xmit(sb, in_last.d(), in_last.a()), 0);
        EXPECT_EQ(got[0], 1);
        EXPECT_EQ(got[1], 2);
        EXPECT_EQ(got[2], 3);
    }
}

// RECL=1: record 2147483647 is the last byte of a 2 GiB file (sparse on
// disk). Writing and reading it succeed; a slash that goes on to the record
// after it is "record number outside range" (25).
TEST(FormatBoundaries, LargestRecordNumberOfADirectFile) {
    FileUnit u;
    u.attach("", direct_setup(1));
    Format one("(A)");
    Format two("(A/A)");
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder w;
    w.chars("x").end();
    ASSERT_EQ(for_write_dir_fmt(sb, u.unit, TVKRMD_CTL_IOSTAT, w.d(), w.a(), INT_MAX, one.arg(0)), 0);
    struct stat st {};
    ASSERT_EQ(stat(u.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, int64_t{INT_MAX});

    CallBuilder w2;
    w2.chars("y").chars("z").end();
    EXPECT_EQ(for_write_dir_fmt(sb, u.unit, TVKRMD_CTL_IOSTAT, w2.d(), w2.a(), INT_MAX, two.arg(0)), 25);
    EXPECT_EQ(sb[1], 0u);
    EXPECT_EQ(st.st_size, int64_t{INT_MAX}) << "nothing was written past the last record";

    char got[2] = {'-', '-'};
    CallBuilder r;
    r.chars(got, 1).end();
    ASSERT_EQ(for_read_dir_fmt(sb, u.unit, TVKRMD_CTL_IOSTAT, r.d(), r.a(), INT_MAX, one.arg(0)), 0);
    EXPECT_EQ(got[0], 'y') << "the record as the refused statement left it";
    CallBuilder r2;
    r2.chars(got, 1).chars(got + 1, 1).end();
    EXPECT_EQ(for_read_dir_fmt(sb, u.unit, TVKRMD_CTL_IOSTAT, r2.d(), r2.a(), INT_MAX, two.arg(0)), 25);
}

}  // namespace
