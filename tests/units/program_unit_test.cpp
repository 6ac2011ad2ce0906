// Unit numbers a program names in its statements: the internal-file unit -5
// and the numbers below it are refused by every statement entry with
// "invalid logical unit number" (32), and nothing of them is left behind;
// the default units -4..-1 stay usable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/io_list_input.h"
#include "tvkrmd/open.h"

namespace {

using tvkrmd::test::CallBuilder;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;

constexpr uint32_t kIostat = TVKRMD_CTL_IOSTAT;
constexpr uint32_t kRuntime = TVKRMD_CTL_RUNTIME_FORMAT;

// One statement entry called on `unit` with an item list of one INTEGER*4
// (or the keyword list of OPEN and CLOSE); returns what the entry returns
// and checks that the statement block names no unit afterwards.
struct Entry {
    const char *name;
    std::function<int32_t(uintptr_t *sb, int32_t unit, uint32_t ctl)> call;
};

int32_t g_value = 7;
const tvkrmd_format_text kFormat = {4, 0, "(I5)"};

const CallBuilder &one_integer() {
    static CallBuilder b = [] {
        CallBuilder c;
        c.ref(TVKRMD_TYPE_INT4, &g_value).end();
        return c;
    }();
    return b;
}

const CallBuilder &open_keywords() {
    static CallBuilder b = [] {
        CallBuilder c;
        c.keyword_text(TVKRMD_KW_STATUS, "SCRATCH", 7).end();  // STATUS='SCRATCH'
        return c;
    }();
    return b;
}

const CallBuilder &no_keywords() {
    static CallBuilder b = [] {
        CallBuilder c;
        c.end();
        return c;
    }();
    return b;
}

const Entry kEntries[] = {
    {"for_open", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_open(sb, u, c, open_keywords().d(), open_keywords().a());
     }},
    {"for_close", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_close(sb, u, c, no_keywords().d(), no_keywords().a());
     }},
    {"for_write_seq_lis", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_write_seq_lis(sb, u, c, one_integer().d(), one_integer().a());
     }},
    {"for_read_seq_lis", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_read_seq_lis(sb, u, c, one_integer().d(), one_integer().a());
     }},
    {"for_write_seq_fmt", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_write_seq_fmt(sb, u, c | kRuntime, one_integer().d(), one_integer().a(), &kFormat);
     }},
    {"for_read_seq_fmt", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_read_seq_fmt(sb, u, c | kRuntime, one_integer().d(), one_integer().a(), &kFormat);
     }},
    {"for_write_dir_fmt", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_write_dir_fmt(sb, u, c | kRuntime, one_integer().d(), one_integer().a(), 1, &kFormat);
     }},
    {"for_read_dir_fmt", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_read_dir_fmt(sb, u, c | kRuntime, one_integer().d(), one_integer().a(), 1, &kFormat);
     }},
    {"for_rewrite_fmt", [](uintptr_t *sb, int32_t u, uint32_t c) {
         return for_rewrite_fmt(sb, u, c | kRuntime, one_integer().d(), one_integer().a(), &kFormat);
     }},
};

// An internal WRITE of 42 with (I4): the internal-file machinery the refused
// statements must have left intact.
std::string internal_write() {
    char record[4] = {'?', '?', '?', '?'};
    int32_t value = 42;
    CallBuilder b;
    b.chars(record, 4).ref(TVKRMD_TYPE_INT4, &value).end();
    const tvkrmd_format_text format = {4, 0, "(I4)"};
    uintptr_t sb[3] = {0, 0, 0};
    if (for_write_int_fmt(sb, kRuntime, b.d(), b.a(), &format) != 0) return "failed";
    return std::string(record, 4);
}

// Runs in a scratch directory so that a wrongly created fort.-5 shows.
class ProgramUnits : public ::testing::Test {
protected:
    TempDir dir;
    std::string saved;
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        saved = here;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(saved.c_str()), 0); }
};

TEST_F(ProgramUnits, InternalAndInvalidUnitsAreRefusedByEveryEntry) {
    for (const Entry &entry : kEntries) {
        for (int32_t unit : {-5, -6, INT_MIN}) {
            uintptr_t sb[3] = {0, 0, 0};
            EXPECT_EQ(entry.call(sb, unit, kIostat), 32) << entry.name << " unit " << unit;
            EXPECT_EQ(sb[1], 0u) << entry.name << " unit " << unit;
            // Each refused statement leaves the internal files working.
            EXPECT_EQ(internal_write(), "  42") << "after " << entry.name << " unit " << unit;
        }
    }
    EXPECT_NE(access("fort.-5", F_OK), 0) << "a file was created for the internal-file unit";
}

TEST_F(ProgramUnits, InternalUnitWithoutIostatIsReported) {
    for (const Entry &entry : kEntries) {
        auto r = run_in_child([&] {
            uintptr_t sb[3] = {0, 0, 0};
            entry.call(sb, -5, 0);
        });
        EXPECT_EQ(r.err, "forrtl: severe (32): invalid logical unit number, unit -5, file unknown\r\n")
            << entry.name;
        EXPECT_EQ(r.exit_code, tvkrmd::test::severe_exit_code(32)) << entry.name;
    }
}

// The default units are the program's too: CLOSE of one never used succeeds
// (and frees its block), as for any other unit.
TEST_F(ProgramUnits, DefaultUnitsStayValid) {
    for (int32_t unit : {-4, -3, -2, -1}) {
        uintptr_t sb[3] = {0, 0, 0};
        EXPECT_EQ(for_close(sb, unit, kIostat, no_keywords().d(), no_keywords().a()), 0) << unit;
        EXPECT_EQ(sb[1], 0u);
    }
}

}  // namespace
