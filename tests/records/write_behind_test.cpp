// Sequential output to a disk file opened by name is gathered and written in
// blocks; the file holds every record once the unit is closed, read,
// positioned, or the program ends, and terminals and standard handles still
// get each record at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forrtl/put.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/errors.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/open.h"
#include "tvkrmd/startup.h"

namespace {

using tvkrmd::test::CallBuilder;

constexpr int32_t kUnit = 21;

int32_t open_file(const std::string &name) {
    uintptr_t sb[3] = {0, 0, 0};
    static const char status[] = "REPLACE";
    CallBuilder b;
    b.keyword_text(TVKRMD_KW_FILE, name.c_str(), static_cast<uint32_t>(name.size()));
    b.keyword_text(TVKRMD_KW_STATUS, status, 7);
    b.keyword(1, 0, 0, 0);
    return for_open(sb, kUnit, 0, b.d(), b.a());
}

int32_t write_integer(int32_t value) {
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder b;
    b.item(9, 3).addr(&value).end();
    return for_write_seq_lis(sb, kUnit, 0, b.d(), b.a());
}

int32_t close_unit() {
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder b;
    b.keyword(1, 0, 0, 0);
    return for_close(sb, kUnit, 0, b.d(), b.a());
}

std::string expected_records(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, " %11d\r\n", i);
        bytes += line;
    }
    return bytes;
}

int g_writes = 0;
void count_writes(tvkrmd::platform::handle_t, const void *, uint32_t) { ++g_writes; }

TEST(WriteBehind, ManyRecordsFewWritesAndAllOfThemAtClose) {
    tvkrmd::test::TempDir dir;
    const std::string path = dir.file("many.txt");
    ASSERT_EQ(open_file(path), 0);
    g_writes = 0;
    tvkrmd::rtl::for__set_os_write_observer(count_writes);
    constexpr int kRecords = 20000;
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(write_integer(i), 0);
    ASSERT_EQ(close_unit(), 0);
    tvkrmd::rtl::for__set_os_write_observer(nullptr);
    const std::string bytes = tvkrmd::test::read_file(path);
    EXPECT_EQ(bytes, expected_records(kRecords));
    // 20000 records of 14 bytes fit in a handful of blocks.
    EXPECT_LE(g_writes, int(bytes.size() / tvkrmd::rtl::kWriteBehindSize) + 2);
}

// However the program ends, the gathered records reach the file.
TEST(WriteBehind, RecordsReachTheFileWhenTheProgramEnds) {
    struct Case {
        const char *how;
        void (*end)();
    } cases[] = {
        {"STOP", [] { for_stop(nullptr, 0); }},
        {"EXIT", [] {
             int32_t code = 3;
             for_exit(&code);
         }},
        {"severe error", [] {
             int32_t bad = 0;
             // A WRITE to an invalid unit without IOSTAT= is a severe error.
             uintptr_t sb[3] = {0, 0, 0};
             CallBuilder b;
             b.item(9, 3).addr(&bad).end();
             for_write_seq_lis(sb, -9, 0, b.d(), b.a());
         }},
        {"end of main", [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        tvkrmd::test::TempDir dir;
        const std::string path = dir.file("end.txt");
        auto r = tvkrmd::test::run_in_child([&] {
            if (open_file(path) != 0) _exit(99);
            for (int i = 0; i < 100; ++i) write_integer(i);
            c.end();
            // Returning from the child's body ends the process through the
            // library's unload, as the end of a main program does.
            std::exit(0);
        });
        EXPECT_NE(r.exit_code, 99);
        EXPECT_EQ(tvkrmd::test::read_file(path), expected_records(100)) << r.err;
    }
}

// A terminal, pipe or standard handle sees each record when it is written.
TEST(WriteBehind, StandardOutputIsNotHeldBack) {
    auto r = tvkrmd::test::run_in_child([] {
        int32_t value = 7;
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder b;
        b.item(9, 3).addr(&value).end();
        for_write_seq_lis(sb, 6, 0, b.d(), b.a());
        // Ends without any termination processing: nothing may be pending.
        _exit(0);
    });
    EXPECT_EQ(r.out, "           7\r\n");
}

}  // namespace
