// READ * from standard input: unit 5 (and -4, the unit of READ * without a
// unit) connect to standard input on first use. Run in a child process with
// its own standard input.
#include <gtest/gtest.h>

#include <cstdio>

#include "lis_harness.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_list_input.h"

namespace {

using namespace tvkrmd::test;

// Reads three integers twice from `unit` and prints what the items hold.
void read_twice(int32_t unit, uint32_t ctl) {
    for (int i = 0; i < 2; ++i) {
        int32_t v[3] = {-7, -7, -7};
        CallBuilder call;
        call.array(TVKRMD_TYPE_INT4, v, sizeof v).end();
        uintptr_t sb[3] = {0, 0, 0};
        const int32_t r = for_read_seq_lis(sb, unit, ctl, call.d(), call.a());
        std::printf("%d: %d %d %d\n", r, v[0], v[1], v[2]);
        std::fflush(stdout);
    }
}

TEST(ListStdin, ReadsStandardInput) {
    ChildOptions options;
    options.stdin_text = "1 2\n3 4\n'x' 5 6\n";
    for (int32_t unit : {5, -4}) {
        SCOPED_TRACE(unit);
        auto r = run_in_child([unit] { read_twice(unit, TVKRMD_CTL_IOSTAT); }, options);
        EXPECT_EQ(r.out, "0: 1 2 3\n64: -7 -7 -7\n");
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST(ListStdin, EndOfFileOnStandardInput) {
    ChildOptions options;
    options.stdin_text = "1 2 3\n4";
    auto with_end = run_in_child([] { read_twice(5, TVKRMD_CTL_END); }, options);
    EXPECT_EQ(with_end.out, "0: 1 2 3\n-1: 4 -7 -7\n");
    EXPECT_EQ(with_end.exit_code, 0);

    auto without = run_in_child([] { read_twice(5, 0); }, options);
    EXPECT_EQ(without.out, "0: 1 2 3\n");
    EXPECT_EQ(without.err, "forrtl: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
    EXPECT_EQ(without.exit_code, severe_exit_code(24));
}

}  // namespace
