// List-directed WRITE throughput through the exported entries: an array of
// REAL*8 and of INTEGER*4 in one statement (three or six values per record,
// one raw write per record) and one value per statement, to the null device
// (the cost of the library) and to a regular file. The unit is connected by
// OPEN (FILE=, STATUS='UNKNOWN') the way compiled code does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tvkrmd/io_list.h"
#include "tvkrmd/open.h"

namespace {

// One descriptor/argument stream, as compiled code lays it out.
struct Stream {
    std::vector<signed char> desc;
    std::vector<uint32_t> args;
    void item(int type, int cls) {
        desc.push_back(static_cast<signed char>(type));
        desc.push_back(static_cast<signed char>(cls));
    }
    void keyword(int type, int cls, int code) {
        item(type, cls);
        desc.push_back(static_cast<signed char>(code));
        desc.push_back(0);
    }
    void addr(const void *p) {
        auto v = reinterpret_cast<uintptr_t>(p);
        args.push_back(static_cast<uint32_t>(v));
        args.push_back(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    void end() {
        item(1, 0);
        while (desc.size() % 4) desc.push_back(0);
    }
};

constexpr int32_t kUnit = 20;

void open_unit(const std::string &path) {
    static const char status[] = "UNKNOWN";
    Stream s;
    s.keyword(56, 4, 13);  // FILE=
    s.args.push_back(static_cast<uint32_t>(path.size()));
    s.addr(path.data());
    s.keyword(56, 4, 26);  // STATUS=
    s.args.push_back(7);
    s.addr(status);
    s.end();
    uintptr_t sb[3] = {0, 0, 0};
    if (for_open(sb, kUnit, 0, s.desc.data(), s.args.data()) != 0) std::fprintf(stderr, "OPEN failed\n");
}

std::string target(bool null_device) {
    return null_device ? "/dev/null" : "/tmp/tvkrmd_list_output_bench.txt";
}

template <typename T>
void write_array(benchmark::State &state, int type, T first) {
    open_unit(target(state.range(1) != 0));
    std::vector<T> values(static_cast<size_t>(state.range(0)));
    for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<T>(first * static_cast<T>(k + 1) / 7);
    Stream s;
    s.item(type, 5);
    s.args.push_back(static_cast<uint32_t>(values.size() * sizeof(T)));
    s.addr(values.data());
    s.end();
    for (auto _ : state) {
        uintptr_t sb[3] = {0, 0, 0};
        benchmark::DoNotOptimize(for_write_seq_lis(sb, kUnit, 0, s.desc.data(), s.args.data()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ListWriteReal8Array(benchmark::State &state) { write_array<double>(state, 48, 1.000001); }
BENCHMARK(BM_ListWriteReal8Array)->Args({30000, 1})->Args({30000, 0});

void BM_ListWriteInteger4Array(benchmark::State &state) { write_array<int32_t>(state, 9, 1000003); }
BENCHMARK(BM_ListWriteInteger4Array)->Args({60000, 1})->Args({60000, 0});

// PRINT *, 'X =', X: one record per statement.
void BM_ListWriteStatement(benchmark::State &state) {
    open_unit(target(true));
    const double x = 3.25;
    Stream s;
    s.item(56, 4);
    s.args.push_back(3);
    s.addr("X =");
    s.item(48, 3);
    s.addr(&x);
    s.end();
    for (auto _ : state) {
        uintptr_t sb[3] = {0, 0, 0};
        benchmark::DoNotOptimize(for_write_seq_lis(sb, kUnit, 0, s.desc.data(), s.args.data()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ListWriteStatement);

}  // namespace

BENCHMARK_MAIN();
