// Allocation failure at every allocation point of each statement family:
// the scenario runs once to count its requests for storage, then once for
// each request with exactly that one failing. Each statement gives 0 or
// "insufficient virtual memory" (41), never anything else; the records of
// the statements that succeeded are on disk; and no block is left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "portlib/vm.hpp"
#include "support/scratch_files.hpp"
#include "tvkrmd/io_list_input.h"

namespace tvkrmd::test {
namespace {

constexpr int32_t kNoMemory = 41;
constexpr int32_t kUnit = 40;

struct Outcome {
    std::vector<int32_t> results;  // each statement's IOSTAT value
    std::string expected;          // the file the successful statements make
    std::string path;              // "" when the scenario writes no file
};

// Writes three records with the statement `write` between OPEN and CLOSE.
Outcome write_scenario(const std::string &path, int32_t (*write)(int i), std::string (*record)(int i)) {
    Outcome o{{}, {}, path};
    o.results.push_back(io::open(kUnit, path, "REPLACE"));
    if (o.results.back() != 0) return o;  // a WRITE now would connect the unit implicitly
    // After a failure the statements stop, as a program with ERR= would.
    for (int i = 1; i <= 3 && o.results.back() == 0; ++i) {
        o.results.push_back(write(i));
        if (o.results.back() == 0) o.expected += record(i);
    }
    o.results.push_back(io::close(kUnit));
    return o;
}

Outcome formatted_write(const std::string &path) {
    return write_scenario(
        path, [](int i) { return io::write_line(kUnit, "record " + std::to_string(i)); },
        [](int i) { return "record " + std::to_string(i) + "\r\n"; });
}

Outcome list_write(const std::string &path) {
    return write_scenario(
        path, [](int i) { return io::write_list(kUnit, i, "abc"); },
        [](int i) {
            char field[16];
            std::snprintf(field, sizeof field, "%12d", i);  // the list-directed INTEGER*4 field
            return std::string(field) + "abc\r\n";
        });
}

Outcome formatted_read(const std::string &path) {
    write_file(path, io::numbered_records(1, 3));
    Outcome o;
    o.results.push_back(io::open(kUnit, path, "OLD"));
    if (o.results.back() != 0) return o;
    std::string record;
    for (int i = 1; i <= 3 && o.results.back() == 0; ++i) {
        o.results.push_back(io::read_line(kUnit, &record));
        if (o.results.back() == 0 && record != "record " + std::to_string(i)) o.results.back() = -100;
    }
    o.results.push_back(io::close(kUnit));
    return o;
}

Outcome internal_write(const std::string &) {
    static const tvkrmd_format_text kFormat{16, 0, "(I4,1X,A,F8.2/A)"};
    char target[40];
    const int32_t n = 12;
    const double x = 2.5;
    CallBuilder b;
    b.char_array(target, 40, 20).ref(9, &n).chars("ab").ref(48, &x).chars("second").end();
    uintptr_t sb[3] = {0, 0, 0};
    Outcome o;
    o.results.push_back(for_write_int_fmt(sb, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_RUNTIME_FORMAT, b.d(), b.a(), &kFormat));
    if (o.results.back() == 0 && std::string(target, 40) != "  12 ab    2.50     second              ")
        o.results.back() = -100;
    return o;
}

Outcome internal_list_read(const std::string &) {
    char source[] = "7 2.5 'text' T";
    int32_t n = 0;
    double x = 0;
    char word[4];
    int32_t flag = 0;
    CallBuilder b;
    b.chars(source, int32_t(sizeof source - 1)).ref(9, &n).ref(48, &x).chars(word, 4).ref(16, &flag).end();
    uintptr_t sb[3] = {0, 0, 0};
    Outcome o;
    o.results.push_back(for_read_int_lis(sb, TVKRMD_CTL_IOSTAT, b.d(), b.a()));
    if (o.results.back() == 0 && (n != 7 || x != 2.5 || std::string(word, 4) != "text" || flag == 0))
        o.results.back() = -100;
    return o;
}

struct Family {
    const char *name;
    Outcome (*run)(const std::string &path);
};

const Family kFamilies[] = {
    {"FormattedWrite", formatted_write}, {"ListDirectedWrite", list_write}, {"FormattedRead", formatted_read},
    {"InternalWrite", internal_write},   {"InternalListRead", internal_list_read},
};

class AllocationFailure : public ::testing::TestWithParam<Family> {};

TEST_P(AllocationFailure, EveryPointGivesError41AndLosesNothing) {
    const Family &f = GetParam();
    TempDir dir;
    const std::string path = dir.file("alloc.dat");

    // The first run obtains what the library keeps for reuse (the thread's
    // block, the internal unit); the counts start after it.
    f.run(path);
    const int64_t live = rtl::vm_live_blocks();
    const uint64_t before = rtl::vm_request_count();
    Outcome clean = f.run(path);
    const uint64_t requests = rtl::vm_request_count() - before;
    for (int32_t r : clean.results) ASSERT_EQ(r, 0) << "the scenario fails without any injected failure";
    ASSERT_EQ(rtl::vm_live_blocks(), live) << "storage left behind without any injected failure";
    if (requests == 0) GTEST_SKIP() << f.name << " obtains no storage once warm: nothing to fail";

    for (uint64_t k = 0; k < requests; ++k) {
        // Twice: what the first failure leaves (a unit block kept for the
        // unit's next connection) must not grow with the second.
        int64_t after_first = 0;
        for (int round = 0; round < 2; ++round) {
            rtl::vm_fail_after(int64_t(k));
            Outcome o = f.run(path);
            rtl::vm_fail_after(-1);
            io::close(kUnit);  // a statement that failed may leave the unit connected
            std::string shown;
            for (int32_t r : o.results) {
                shown += std::to_string(r) + " ";
                EXPECT_TRUE(r == 0 || r == kNoMemory) << f.name << ", request " << k << ": IOSTAT " << r;
            }
            if (!o.path.empty() && o.results.size() > 1) {
                EXPECT_EQ(read_file(o.path), o.expected) << f.name << ", request " << k << ": " << shown;
            }
            if (round == 0) after_first = rtl::vm_live_blocks();
            else EXPECT_EQ(rtl::vm_live_blocks(), after_first) << f.name << ", request " << k << ": storage lost";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, AllocationFailure, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvkrmd::test
