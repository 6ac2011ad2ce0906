// Sixteen threads writing ten thousand records each, formatted and
// list-directed statements mixed, on one shared unit and on a unit each;
// and internal WRITEs made from inside the I/O list of an external WRITE on
// several threads. No record may be interleaved with another or lost, no
// statement may fail (a lock timeout, 152, included) and nothing may hang.
// scripts/stress.sh runs this suite repeatedly, also under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../faults/fault_support.hpp"
#include "support/scratch_files.hpp"

namespace tvkrmd::test {
namespace {

constexpr int kThreads = 16;
constexpr int kRecords = 10000;

// Record n of thread t: formatted for even n, list-directed for odd n.
int32_t write_record(int32_t unit, int t, int n) {
    if (n % 2 == 0) return io::write_line(unit, "f " + std::to_string(t) + " " + std::to_string(n));
    return io::write_list(unit, n, "l" + std::to_string(t));
}

// Parses one line back into (thread, record); false when it is not one
// whole record of either kind.
bool parse(const std::string &line, int *t, int *n) {
    char tail;
    if (std::sscanf(line.c_str(), "f %d %d%c", t, n, &tail) == 2) return *n % 2 == 0;
    if (line.size() < 14 || line.find('l', 12) != 12) return false;
    if (std::sscanf(line.c_str(), "%12d", n) != 1 || std::sscanf(line.c_str() + 13, "%d%c", t, &tail) != 1)
        return false;
    return *n % 2 == 1;
}

// Every thread's records are in the file once each, in the order written.
void check_records(const std::string &bytes, const std::vector<int> &threads) {
    std::map<int, int> next;
    for (int t : threads) next[t] = 0;
    std::istringstream in(bytes);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << lines << " lacks its CR LF";
        line.pop_back();
        int t = -1, n = -1;
        ASSERT_TRUE(parse(line, &t, &n)) << "line " << lines << " is not one whole record: [" << line << "]";
        ASSERT_TRUE(next.count(t)) << "a record of thread " << t;
        ASSERT_EQ(n, next[t]) << "thread " << t << " out of order at line " << lines;
        ++next[t];
        ++lines;
    }
    for (int t : threads) EXPECT_EQ(next[t], kRecords) << "records of thread " << t << " lost";
}

TEST(Stress, SixteenThreadsShareOneUnit) {
    TempDir dir;
    const std::string path = dir.file("shared.dat");
    ASSERT_EQ(io::open(50, path, "NEW"), 0);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            for (int n = 0; n < kRecords; ++n)
                if (write_record(50, t, n) != 0) ++failures[size_t(t)];
        });
    for (auto &th : threads) th.join();
    ASSERT_EQ(io::close(50), 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
    std::vector<int> all;
    for (int t = 0; t < kThreads; ++t) all.push_back(t);
    check_records(read_file(path), all);
}

TEST(Stress, SixteenThreadsEachOnItsOwnUnit) {
    TempDir dir;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &dir, &failures] {
            const int32_t unit = 60 + t;
            if (io::open(unit, dir.file("unit" + std::to_string(t)), "NEW") != 0) {
                ++failures[size_t(t)];
                return;
            }
            for (int n = 0; n < kRecords; ++n)
                if (write_record(unit, t, n) != 0) ++failures[size_t(t)];
            if (io::close(unit) != 0) ++failures[size_t(t)];
        });
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
        check_records(read_file(dir.file("unit" + std::to_string(t))), {t});
    }
}

// WRITE (unit, '(A,1X,A)') prefix, F(n): the list goes to the library in two
// calls, and between them F makes an internal WRITE of its own, as a
// function referenced in the list does.
int32_t write_with_nested_internal(int32_t unit, int t, int n) {
    static const tvkrmd_format_text kOuter{8, 0, "(A,1X,A)"};
    static const tvkrmd_format_text kInner{11, 0, "(I6,'/',I2)"};
    const std::string prefix = "n" + std::to_string(t);
    CallBuilder first;
    first.chars(prefix.data(), int32_t(prefix.size())).more();
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_write_seq_fmt(sb, unit, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_RUNTIME_FORMAT, first.d(), first.a(),
                                  &kOuter);
    if (r != 0) return r;
    char inner[9];
    const int32_t nn = n, tt = t;
    CallBuilder nested;
    nested.chars(inner, 9).ref(9, &nn).ref(9, &tt).end();
    uintptr_t isb[3] = {0, 0, 0};
    r = for_write_int_fmt(isb, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_RUNTIME_FORMAT, nested.d(), nested.a(), &kInner);
    CallBuilder rest;
    rest.chars(inner, 9).end();
    const int32_t r2 = for_write_seq_fmt_xmit(sb, rest.d(), rest.a());
    return r != 0 ? r : r2;
}

TEST(Stress, InternalWritesNestedInsideAnIoListOnSeveralThreads) {
    TempDir dir;
    constexpr int kNestingThreads = 8, kEach = 2000;
    std::vector<int> failures(kNestingThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kNestingThreads; ++t)
        threads.emplace_back([t, &dir, &failures] {
            const int32_t unit = 80 + t;
            if (io::open(unit, dir.file("nest" + std::to_string(t)), "NEW") != 0) {
                ++failures[size_t(t)];
                return;
            }
            for (int n = 0; n < kEach; ++n)
                if (write_with_nested_internal(unit, t, n) != 0) ++failures[size_t(t)];
            if (io::close(unit) != 0) ++failures[size_t(t)];
        });
    for (auto &th : threads) th.join();
    for (int t = 0; t < kNestingThreads; ++t) {
        EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
        std::string expected;
        char inner[16];
        for (int n = 0; n < kEach; ++n) {
            std::snprintf(inner, sizeof inner, "%6d/%2d", n, t);
            expected += "n" + std::to_string(t) + " " + inner + "\r\n";
        }
        EXPECT_EQ(read_file(dir.file("nest" + std::to_string(t))), expected) << "thread " << t;
    }
}

}  // namespace
}  // namespace tvkrmd::test
