// CLOSE of units connected by OPEN, as compiled code makes both calls:
// OPEN's DISPOSE against CLOSE's STATUS, scratch files, READONLY, and the
// close a re-OPEN on another file makes.
#include <gtest/gtest.h>

#include "close/close_support.hpp"
#include "forrtl/diags.hpp"
#include "open/open_support.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/startup.h"

namespace tvkrmd::test {
namespace {

using open_test::Keywords;
using open_test::open_unit;
using open_test::unit_name;

TEST(OpenThenClose, DisposeAgainstStatus) {
    struct Case {
        const char *name;
        const char *dispose;  // OPEN's DISPOSE=, nullptr: none
        // Used only as a flag: a non-null value makes the loop pass the number 1 for READONLY, and
        // the text itself is never read.
        const char *readonly;
        const char *status;   // CLOSE's STATUS=
        // What the first CLOSE returns. In the read-only row STATUS='DELETE' gives 46 and the file
        // stays.
        int32_t result;
        bool kept;
    };
    // STATUS wins over DISPOSE when both are given: DELETE then KEEP leaves the file, KEEP then
    // DELETE removes it. DISPOSE decides only when CLOSE passes no status.
    const Case cases[] = {
        {"dispose delete", "DELETE", nullptr, nullptr, 0, false},
        {"dispose delete, close keep", "DELETE", nullptr, "KEEP", 0, true},
        {"dispose keep, close delete", "KEEP", nullptr, "DELETE", 0, false},
        {"readonly, close delete", nullptr, "yes", "DELETE", 46, true},
        {"none", nullptr, nullptr, nullptr, 0, true},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string path = dir.file("a.dat");
        write_file(path, "old\n");
        Keywords k;
        k.file(path);
        if (c.dispose != nullptr) k.text(rtl::kw::kDispose, c.dispose);
        if (c.readonly != nullptr) k.number(rtl::kw::kReadonly, 1);
        ASSERT_EQ(open_unit(10, TVKRMD_CTL_IOSTAT, k), 0) << c.name;
        EXPECT_EQ(close_with(10, c.status), c.result) << c.name;
        EXPECT_EQ(exists(path), c.kept) << c.name;
        // The rows share unit 10, and a CLOSE that failed, as in the read-only row, leaves the
        // unit's block behind. This second CLOSE clears it before the next OPEN; after a
        // successful first CLOSE it still returns 0.
        EXPECT_EQ(close_with(10, nullptr), 0) << c.name;
    }
}

TEST(OpenThenClose, ScratchFileGoneAfterClose) {
    Keywords k;
    k.status("SCRATCH");
    ASSERT_EQ(open_unit(11, TVKRMD_CTL_IOSTAT, k), 0);
    // The test gives no name for a scratch file, so it is asked of the unit while it is still
    // connected.
    std::string path = unit_name(11);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(close_with(11, nullptr), 0);
    EXPECT_FALSE(exists(path));
}

TEST(OpenThenClose, ReopenOnAnotherFileClosesTheFirstWithItsDispose) {
    TempDir dir;
    std::string first = dir.file("first.dat"), second = dir.file("second.dat");
    write_file(first, "1\n");
    Keywords a;
    a.file(first).text(rtl::kw::kDispose, "DELETE");
    ASSERT_EQ(open_unit(12, TVKRMD_CTL_IOSTAT, a), 0);
    Keywords b;
    b.file(second);
    // No CLOSE comes between the two OPENs of unit 12, so only this call can remove the first
    // file.
    ASSERT_EQ(open_unit(12, TVKRMD_CTL_IOSTAT, b), 0);
    EXPECT_FALSE(exists(first));
    EXPECT_EQ(unit_name(12), second);
    EXPECT_EQ(close_with(12, nullptr), 0);
    // The second OPEN gave no DISPOSE, so the first one's DELETE must not carry over to this file.
    EXPECT_TRUE(exists(second));
}

// However the program ends, OPEN's scratch and DISPOSE='DELETE' files go.
TEST(OpenThenEnd, FilesRemovedAtTermination) {
    struct Case {
        const char *name;
        std::function<void()> end;
        int exit_code;
    };
    const Case cases[] = {
        {"STOP", [] { for_stop(nullptr, 0); }, 0},
        {"severe error", [] { rtl::for__signal_error(severe(29), 2, 3, "x.dat"); }, 29},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string doomed = dir.file("doomed.dat"), names = dir.file("names.txt");
        ChildResult r = run_in_child([&] {
            Keywords s;
            s.status("SCRATCH");
            Keywords d;
            d.file(doomed).text(rtl::kw::kDispose, "DELETE");
            // _exit skips the exit handlers, and 90 tells a failed OPEN from the endings under
            // test.
            if (open_unit(20, TVKRMD_CTL_IOSTAT, s) != 0 || open_unit(21, TVKRMD_CTL_IOSTAT, d) != 0) _exit(90);
            // The name goes out through a file, written before the ending because the child does
            // not come back from it.
            write_file(names, unit_name(20));
            c.end();
        });
        EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code)) << c.name << r.err;
        std::string scratch = read_file(names);
        // A missing file reads as empty, and an empty name would let the check below pass without
        // testing anything.
        ASSERT_FALSE(scratch.empty()) << c.name;
        EXPECT_FALSE(exists(scratch)) << c.name;
        EXPECT_FALSE(exists(doomed)) << c.name;
    }
}

}  // namespace
}  // namespace tvkrmd::test
