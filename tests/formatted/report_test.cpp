// The report of a formatted READ that fails on its input: the error's line,
// then the input record with its number, for sequential, direct and
// internal files (an internal record longer than the inline buffer too).
// With IOSTAT= nothing is shown and the next statement works.
#include <cstdio>
#include <string>

#include "fmt_support.hpp"
#include "portlib/vm.hpp"
#include "support/child_process.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

// The tests below compare the child's whole error output, so variables that could steer it from
// the machine running them are taken out of the child's environment.
ChildOptions clean_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

// Runs the whole statement in one call: the statement block and the format live on this stack
// frame, so the item list is closed before the call. With control 0 an input error ends the
// process and nothing is returned, which is why such calls are made in a child.
int32_t read_seq(FileUnit &u, uint32_t control, const char *format, int32_t *items, int count) {
    Format f(format);
    CallBuilder b;
    for (int k = 0; k < count; ++k) b.ref(TVKRMD_TYPE_INT4, &items[k]);
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_seq_fmt(sb, u.unit, control, b.d(), b.a(), f.arg(control));
}

// `length` is the size of the file in bytes and `element` the size of one record. When they are
// equal the file goes in as a scalar with a single record, otherwise as an array: 12 bytes with
// element 6 are two records. The file has to come first in the list, ahead of the items.
int32_t read_internal(const char *file, int32_t length, int32_t element, uint32_t control, const char *format,
                      int32_t *items, int count) {
    Format f(format);
    CallBuilder b;
    if (element == length)
        b.chars(file, length);
    else
        b.char_array(file, length, element);
    for (int k = 0; k < count; ++k) b.ref(TVKRMD_TYPE_INT4, &items[k]);
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_int_fmt(sb, control, b.d(), b.a(), f.arg(control));
}

TEST(FormattedReport, SequentialAndDirectReadsShowTheRecord) {
    struct Case {
        const char *label;
        std::string content;
        UnitSetup setup;
        const char *format;
        int count;
        std::string shown;  // the second line without its CR LF
    };
    // In the second case I2 takes 12, the slash moves to record 2, I2 takes "3 " and I3 meets
    // "4.5", which is no integer. In the third, records are 9 characters, so record 2 starts at
    // the last two of the five blanks; I3 takes 7 and I4 fails on "  8#".
    const Case cases[] = {
        {"first record", "1x\r\n", {}, "(I2)", 1, "invalid text is \"1x\" in record number 1"},
        {"after a slash", "12\r\n3 4.5\r\n", {}, "(I2/I2,I3)", 3, "invalid text is \"3 4.5\" in record number 2"},
        {"direct record 2", "  1  2     7  8#  ", direct_setup(9), "(I3,I4)", 2,
         "invalid text is \"  7  8#  \" in record number 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        FileUnit u;  // in the parent, whose scratch directory outlives the child's exit
        ChildResult r = run_in_child(
            [&] {
                u.attach(c.content, c.setup);
                int32_t items[3] = {0, 0, 0};
                if (c.setup.extra_flags1 & rtl::f1::kDirect) {
                    Format f(c.format);
                    CallBuilder b;
                    b.ref(TVKRMD_TYPE_INT4, &items[0]).ref(TVKRMD_TYPE_INT4, &items[1]).end();
                    uintptr_t sb[3] = {0, 0, 0};
                    // The 2 is the record number, so record 1 is passed over without being read.
                    for_read_dir_fmt(sb, u.unit, 0, b.d(), b.a(), 2, f.arg(0));
                } else {
                    read_seq(u, 0, c.format, items, c.count);
                }
            },
            clean_env());
        EXPECT_EQ(r.err, "forrtl: severe (64): input conversion error, unit 10, file " + u.path + "\r\n" + c.shown +
                             "\r\n");
        EXPECT_EQ(r.exit_code, severe_exit_code(64));
    }
}

TEST(FormattedReport, InternalReadShowsTheElementAsTheRecord) {
    struct Case {
        const char *label;
        std::string file;
        int32_t element;
        const char *format;
        std::string shown;
    };
    // 290 blanks and 5 characters make 295. After 290X the first I3 takes "12 " and the second
    // fails on "x4". The report shows the last 160 characters, 155 blanks and those 5, behind
    // three dots.
    const std::string wide = std::string(290, ' ') + "12 x4";
    const Case cases[] = {
        {"second element", "  1  2 3x  4", 6, "(2I3)", "invalid text is \" 3x  4\" in record number 2"},
        {"element wider than the inline record", wide, 295, "(290X,2I3)",
         "invalid text is ...\"" + std::string(155, ' ') + "12 x4\" in record number 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ChildResult r = run_in_child(
            [&] {
                int32_t items[4] = {0, 0, 0, 0};
                // Four items under (2I3) need two records: the first gives 1 and 2, then the
                // format starts again and " 3x" fails in record 2.
                read_internal(c.file.data(), static_cast<int32_t>(c.file.size()), c.element, 0, c.format, items, 4);
            },
            clean_env());
        EXPECT_EQ(r.err, "forrtl: severe (64): input conversion error, unit -5, file Internal Formatted Read\r\n" +
                             c.shown + "\r\n");
        EXPECT_EQ(r.exit_code, severe_exit_code(64));
    }
}

TEST(FormattedReport, IostatReturnsTheNumberAndLosesNoStorage) {
    // The wide element is held in storage of its own, which the failed
    // statement must give back.
    ChildResult r = run_in_child(
        [] {
            const std::string narrow = "  1  2 3x  4";
            const std::string wide = std::string(290, ' ') + "12 x4";
            int32_t items[4] = {0, 0, 0, 0};
            std::string shown;
            for (int round = 0; round < 3; ++round) {
                const int64_t live = rtl::vm_live_blocks();
                const int32_t a = read_internal(narrow.data(), 12, 6, TVKRMD_CTL_IOSTAT, "(2I3)", items, 4);
                const int32_t b = read_internal(wide.data(), 295, 295, TVKRMD_CTL_IOSTAT, "(290X,2I3)", items, 4);
                const int32_t c = read_internal(narrow.data(), 12, 6, TVKRMD_CTL_IOSTAT, "(I3)", items, 1);
                // Round 0 is left out, since storage set up once and then kept would count as a
                // difference. Rounds 1 and 2 must each end with as many live blocks as they began
                // with.
                if (round > 0) shown += std::to_string(rtl::vm_live_blocks() - live) + " ";
                // The two failed READs give 64. The third returns 0 and takes "  1" from the first
                // record, which shows that a good statement still works after them.
                if (round == 2) shown += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                                         std::to_string(items[0]);
            }
            std::printf("%s", shown.c_str());
        },
        clean_env());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "0 0 64 64 0 1");
    EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
