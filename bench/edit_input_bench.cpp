// Cost of editing one input field into one item with the descriptors that
// formatted READ uses most: I on integers, F on reals, A on characters and
// Z on 8-byte items. Each iteration edits one field of a pre-built set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "forrtl/edit_input.hpp"

namespace {

using namespace tvkrmd::rtl;

// Times for__edit_input on single fields, one descriptor per benchmark. make_fields prepares 1024
// texts of equal width outside the timed loop; run sets up one FmtState and one item buffer, then
// cycles through the texts and lets successive fields overwrite the same item. The BM_ functions
// supply descriptor code, width, item type and length, which have to agree with one another and
// with the text pattern.
struct Fields {
    std::vector<std::string> text;
};

Fields make_fields(const char *pattern, int width, int count) {
    Fields f;
    uint64_t x = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < count; ++i) {
        // A xorshift step from a fixed seed gives the same texts on each run; the state must not
        // start at zero, which the shifts would leave at zero.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        char buf[64];
        if (pattern[0] == 'I') std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(x % 1000000000));
        else if (pattern[0] == 'F') std::snprintf(buf, sizeof buf, "%*.4f", width, static_cast<double>(x % 100000000) / 7.0);
        else if (pattern[0] == 'Z') std::snprintf(buf, sizeof buf, "%*llX", width, static_cast<unsigned long long>(x));
        else std::snprintf(buf, sizeof buf, "%-*.*s", width, width, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
        f.text.emplace_back(buf);
    }
    return f;
}

void run(benchmark::State &state, uint8_t code, int32_t d, const char *pattern, int width, int32_t type,
         int32_t length) {
    Fields fields = make_fields(pattern, width, 1024);
    FmtState fs{};
    fs.code = code;
    fs.d = d;
    fs.flags = fmt::kBN;
    alignas(16) unsigned char item[32] = {};
    FmtPart part{item, type, length};
    size_t i = 0;
    for (auto _ : state) {
        const std::string &f = fields.text[i++ & 1023];
        fs.w = static_cast<int32_t>(f.size());
        benchmark::DoNotOptimize(for__edit_input(&fs, f.data(), &part));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_EditInputI12(benchmark::State &s) { run(s, fc::kIw, 1, "I", 12, 9, 4); }
void BM_EditInputF15_4(benchmark::State &s) { run(s, fc::kFwd, 4, "F", 15, 48, 8); }
// Reads the same texts as the 8-byte case above, so the two timings differ by the item type alone.
void BM_EditInputF15_4Single(benchmark::State &s) { run(s, fc::kFwd, 4, "F", 15, 26, 4); }
void BM_EditInputA20(benchmark::State &s) { run(s, fc::kAw, 0, "A", 20, 56, 16); }
void BM_EditInputZ16(benchmark::State &s) { run(s, fc::kZw, 1, "Z", 16, 11, 8); }
BENCHMARK(BM_EditInputI12);
BENCHMARK(BM_EditInputF15_4);
BENCHMARK(BM_EditInputF15_4Single);
BENCHMARK(BM_EditInputA20);
BENCHMARK(BM_EditInputZ16);

}  // namespace

BENCHMARK_MAIN();
