// The namelist workload of bench/namelist/run.sh, called the way compiled
// code calls the library: 10^4 namelist WRITEs of a group (INTEGER*4,
// REAL*8, CHARACTER*16, REAL*8 array of 100, LOGICAL array of 10), then
// 10^4 READs of the same file. Prints the seconds of each phase.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tvkrmd/io_namelist.h"

extern "C" {
// main assembles one argument stream describing the group before any timing starts, then passes
// the same stream to each WRITE and READ. Stream keeps two vectors side by side: descriptor bytes
// in pairs, and 32-bit words for lengths, addresses and bounds. Because it stores addresses of
// main's own variables, the WRITEs see each new value and the READs store back into the same
// places. The file has to be written and closed before the second phase opens it as OLD. A failing
// OPEN ends the process, and a failing WRITE or READ ends main with 1.
int32_t for_open(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args);
int32_t for_close(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args);
}

namespace {

constexpr int32_t kUnit = 10;
constexpr int kStatements = 10000;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Stream {
    std::vector<signed char> desc;
    std::vector<uint32_t> args;
    void item(int type, int item_class) {
        desc.push_back(static_cast<signed char>(type));
        desc.push_back(static_cast<signed char>(item_class));
    }
    void word(uint32_t w) { args.push_back(w); }
    void addr(const void *p) {
        const auto v = reinterpret_cast<uintptr_t>(p);
        args.push_back(static_cast<uint32_t>(v));
        // An address goes in low half first; where pointers are 32 bits wide it takes a single
        // word.
        if (sizeof v > 4) args.push_back(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    void chars(const char *s, uint32_t n) {
        item(56, 4);
        word(n);
        addr(s);
    }
    void chars(const char *s) { chars(s, static_cast<uint32_t>(std::strlen(s))); }
    // For the array a the words are 1, the address, 1, 100, 8; the stride is in bytes, here the
    // size of one REAL*8.
    void section(int type, const void *base, int32_t upper, int32_t stride) {
        item(type, 7);
        word(1);
        addr(base);
        word(1);
        word(static_cast<uint32_t>(upper));
        word(static_cast<uint32_t>(stride));
    }
    // Zero bytes pad the descriptor to a multiple of four: the 10 bytes in open_unit become 12.
    void end() {
        item(1, 0);
        while (desc.size() % 4) desc.push_back(0);
    }
};

void open_unit(const char *name, const char *status) {
    Stream s;
    s.item(56, 4);
    s.word(static_cast<uint32_t>(std::strlen(name)));
    s.addr(name);
    // The keyword byte comes after the item it belongs to: 13 for the file name, 26 for the
    // status.
    s.desc.push_back(13);
    s.desc.push_back(0);
    s.item(56, 4);
    s.word(static_cast<uint32_t>(std::strlen(status)));
    s.addr(status);
    s.desc.push_back(26);
    s.desc.push_back(0);
    s.end();
    uintptr_t sb[3] = {0, 0, 0};
    if (int32_t r = for_open(sb, kUnit, 0, s.desc.data(), s.args.data())) {
        std::fprintf(stderr, "OPEN failed: %d\n", r);
        std::exit(1);
    }
}

void close_unit() {
    uintptr_t sb[3] = {0, 0, 0};
    // The same bytes that Stream::end would give an empty list; with no items, no argument words
    // are needed.
    const signed char desc[] = {1, 0, 0, 0};
    for_close(sb, kUnit, 0, desc, nullptr);
}

}  // namespace

int main() {
    int32_t i4 = 0;
    double x = 0, a[100];
    char c[17] = "namelist value  ";
    int32_t l[10];
    for (int32_t &v : l) v = -1;
    l[2] = 0;
    Stream g;
    g.chars("grp");
    g.chars("i4");
    g.item(9, 3);
    g.addr(&i4);
    g.chars("x");
    g.item(48, 3);
    g.addr(&x);
    g.chars("c");
    // Passes 16 characters, leaving out the NUL in the 17th byte.
    g.chars(c, 16);
    g.chars("a");
    g.section(48, a, 100, 8);
    g.chars("l");
    g.section(16, l, 10, 4);
    g.end();

    open_unit("nml_library.txt", "REPLACE");
    // The write time starts after OPEN but includes CLOSE.
    const Clock::time_point start = Clock::now();
    for (int k = 1; k <= kStatements; ++k) {
        i4 = k;
        x = k / 7.0;
        for (int j = 1; j <= 100; ++j) a[j - 1] = (k + j) * 0.37;
        uintptr_t sb[3] = {0, 0, 0};
        if (int32_t r = for_write_seq_nml(sb, kUnit, 0, g.desc.data(), g.args.data())) {
            std::fprintf(stderr, "WRITE failed: %d\n", r);
            return 1;
        }
    }
    close_unit();
    const double write_seconds = seconds_since(start);
    // The read time includes both OPEN and CLOSE.
    const Clock::time_point read_start = Clock::now();
    open_unit("nml_library.txt", "OLD");
    for (int k = 1; k <= kStatements; ++k) {
        uintptr_t sb[3] = {0, 0, 0};
        if (int32_t r = for_read_seq_nml(sb, kUnit, 0, g.desc.data(), g.args.data())) {
            std::fprintf(stderr, "READ failed: %d\n", r);
            return 1;
        }
    }
    close_unit();
    const double read_seconds = seconds_since(read_start);
    // Group k was written with i4 = k, so the last one holds 10000; a mismatch is reported without
    // changing the exit code.
    if (i4 != kStatements) std::fprintf(stderr, "bad read: %d\n", i4);
    std::printf("%10.4f\n%10.4f\n", write_seconds, read_seconds);
    return 0;
}
