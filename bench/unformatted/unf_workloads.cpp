// The unformatted workloads of bench/unformatted/run.sh, done by calling the
// library's entries the way compiled code does, plus the raw lower bound:
// write() and read() of the same bytes in large blocks. Each workload does
// what large.f90 and small.f90 do (OPEN with STATUS='REPLACE', the WRITEs,
// REWIND, the READs, CLOSE with STATUS='DELETE') and prints the seconds
// that took.
//
//   unf_workloads large <native|big_endian|zepd>   8 records of 128 MiB (UNF_MIB total MiB)
//   unf_workloads raw                              the same bytes with write()/read()
//   unf_workloads small                            10^6 records of three REAL*8, written then read
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/call_builder.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/io_unformatted.h"
#include "tvkrmd/open.h"
#include "tvkrmd/position.h"

namespace {

using tvkrmd::test::CallBuilder;
using Clock = std::chrono::steady_clock;
// The first argument selects a workload, whose time main prints. In large and small, one item list
// holding the array's address is built before the clock starts and serves each WRITE and READ, so
// the reads land in the memory the writes came from. The clock runs from opening the file to
// deleting it, and raw times the same span with system calls, which makes its figure comparable
// with large. A failing library call exits with 1, wrong data with 2, a failed raw transfer with
// 3.
constexpr int32_t kUnit = 10;
constexpr int kRecords = 8;

size_t total_bytes() {
    const char *mib = std::getenv("UNF_MIB");
    // The shift turns MiB into bytes: the default 1024 gives 1 GiB, or 134217728 bytes for each of
    // the 8 records.
    return size_t(mib ? std::atol(mib) : 1024) << 20;
}

void check(int32_t r, const char *what) {
    if (r != 0) {
        std::fprintf(stderr, "%s failed: %d\n", what, r);
        std::exit(1);
    }
}

void open_unit(const char *convert) {
    // The strings are locals of the whole function, so the pointers given to the builder stay
    // valid until for_open returns.
    std::string name = "unf_bench.dat", status = "REPLACE";
    CallBuilder b;
    // The third number names the keyword: 13 the file, 26 the status, 15 the form, 52 the
    // conversion.
    b.keyword(56, 4, 13, 0).text(name.data(), uint32_t(name.size()));
    b.keyword(56, 4, 26, 0).text(status.data(), uint32_t(status.size()));
    std::string form = "UNFORMATTED";
    b.keyword(56, 4, 15, 0).text(form.data(), uint32_t(form.size()));
    std::string conv = convert;
    // For native the conversion keyword is left out altogether.
    if (conv != "native") b.keyword(56, 4, 52, 0).text(conv.data(), uint32_t(conv.size()));
    b.keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    check(for_open(sb, kUnit, 0, b.d(), b.a()), "OPEN");
}

// CLOSE (kUnit, STATUS='DELETE')
void close_unit() {
    static const char dispose[] = "DELETE";
    CallBuilder b;
    // The length 6 leaves out the terminating NUL.
    b.keyword(56, 4, 12, 0).text(dispose, 6);
    b.keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    check(for_close(sb, kUnit, 0, b.d(), b.a()), "CLOSE");
}

void rewind_unit() {
    uintptr_t sb[3] = {0, 0, 0};
    check(for_rewind(sb, kUnit, 0), "REWIND");
}

double large(const char *convert) {
    const size_t per_record = total_bytes() / kRecords;
    std::vector<double> data(per_record / 8);
    // Filling the array first keeps the cost of touching its pages out of the time. Multiples of
    // 0.25 of this size are exact in binary, so the final check can compare with !=.
    for (size_t i = 0; i < data.size(); ++i) data[i] = double(i) * 0.25;
    CallBuilder item;
    // The size is given in bytes as an int32_t, so a record must stay below 2 GiB, which means
    // UNF_MIB below 16384.
    item.array(48, data.data(), int32_t(per_record)).end();
    const auto start = Clock::now();
    open_unit(convert);
    for (int r = 0; r < kRecords; ++r) {
        uintptr_t sb[3] = {0, 0, 0};
        check(for_write_seq(sb, kUnit, 0, item.d(), item.a()), "WRITE");
    }
    rewind_unit();
    for (int r = 0; r < kRecords; ++r) {
        uintptr_t sb[3] = {0, 0, 0};
        check(for_read_seq(sb, kUnit, 0, item.d(), item.a()), "READ");
    }
    close_unit();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    if (data[data.size() - 1] != double(data.size() - 1) * 0.25) std::exit(2);
    return t;
}

double raw() {
    const size_t per_record = total_bytes() / kRecords;
    std::vector<double> data(per_record / 8);
    for (size_t i = 0; i < data.size(); ++i) data[i] = double(i) * 0.25;
    const auto start = Clock::now();
    // O_TRUNC matches STATUS='REPLACE' in open_unit, and the unlink at the end matches
    // STATUS='DELETE'.
    int fd = ::open("unf_bench.dat", O_CREAT | O_TRUNC | O_RDWR, 0644);
    // A short transfer counts as a failure and is not continued.
    for (int r = 0; r < kRecords; ++r)
        if (::write(fd, data.data(), per_record) != ssize_t(per_record)) std::exit(3);
    if (::lseek(fd, 0, SEEK_SET) != 0) std::exit(3);
    for (int r = 0; r < kRecords; ++r)
        if (::read(fd, data.data(), per_record) != ssize_t(per_record)) std::exit(3);
    ::close(fd);
    ::unlink("unf_bench.dat");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double small() {
    double x[3] = {1.0, 2.0, 3.0};
    CallBuilder item;
    // 24 is the size in bytes of the three REAL*8 values.
    item.array(48, x, 24).end();
    const auto start = Clock::now();
    open_unit("native");
    for (int i = 0; i < 1000000; ++i) {
        // The list refers to x itself, so changing x[0] gives each record its own number without
        // building the list again.
        x[0] = i;
        uintptr_t sb[3] = {0, 0, 0};
        check(for_write_seq(sb, kUnit, 0, item.d(), item.a()), "WRITE");
    }
    rewind_unit();
    double sum = 0;
    for (int i = 0; i < 1000000; ++i) {
        uintptr_t sb[3] = {0, 0, 0};
        check(for_read_seq(sb, kUnit, 0, item.d(), item.a()), "READ");
        sum += x[0];
    }
    close_unit();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    // The numbers 0 to 999999 add up to 499999500000, well below 2^53, so the sum in a double is
    // exact.
    if (sum != 999999.0 * 1000000.0 / 2) std::exit(2);
    return t;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    double t = 0;
    // Without a conversion name, large falls through to the usage message.
    if (what == "large" && argc > 2) t = large(argv[2]);
    else if (what == "raw") t = raw();
    else if (what == "small") t = small();
    else {
        std::fprintf(stderr, "usage: unf_workloads large <native|big_endian|zepd> | raw | small\n");
        return 1;
    }
    // The workloads delete the file themselves, so it is normally gone by now and the result is
    // ignored.
    std::remove("unf_bench.dat");
    std::printf("%.4f\n", t);
    return 0;
}
