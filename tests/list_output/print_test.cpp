// PRINT * on a unit that was never opened: the implicit connection sends it
// to standard output (or the file FOR_PRINT names) with the default line
// width of 80 columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/io_list.h"

namespace {

using tvkrmd::test::CallBuilder;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::run_in_child;

void print_example() {
    const int32_t n = 42;
    int32_t row[7] = {1, 2, 3, 4, 5, 6, 7};
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder first;  // PRINT *, 'X =', N
    first.item(56, 4).text("X =", 3).ref(TVKRMD_TYPE_INT4, &n).end();
    if (for_write_seq_lis(sb, -1, 0, first.d(), first.a()) != 0) return;
    CallBuilder second;  // PRINT *, ROW
    second.array(TVKRMD_TYPE_INT4, row, sizeof row).end();
    for_write_seq_lis(sb, -1, 0, second.d(), second.a());
}

TEST(Print, NeverOpenedUnitWritesToStandardOutput) {
    ChildOptions options;
    options.unset_env = {"FOR_PRINT"};
    auto r = run_in_child(print_example, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    std::string six;
    for (int k = 1; k <= 6; ++k) six += "           " + std::to_string(k);
    EXPECT_EQ(r.out, " X =          42\r\n" + six + "\r\n           7\r\n");
}

TEST(Print, ForPrintNamesTheFile) {
    tvkrmd::test::TempDir dir;
    ChildOptions options;
    options.env = {{"FOR_PRINT", dir.file("printed.txt")}};
    auto r = run_in_child(print_example, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tvkrmd::test::read_file(dir.file("printed.txt")).substr(0, 18), " X =          42\r\n");
}

}  // namespace
