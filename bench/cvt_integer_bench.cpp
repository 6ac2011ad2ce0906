// Throughput of the integer and radix conversions on the paths that I, Z and
// list-directed editing take for every item.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cvt/cvt_integer.hpp"

namespace {

namespace cvt = tvkrmd::cvt;

// Times four conversions between integers and text, each on 1024 prepared inputs visited in turn.
// The mask 1023 in the loops wraps the index and works because 1024 is a power of two, so it must
// change with the size of the set. Sample values get a random digit count first and then a value
// under that power of ten, which makes short numbers as frequent as long ones. The parsing
// benchmarks write their input fields with the output conversions before timing starts.
std::vector<int64_t> sample_values(int digits_max) {
    std::mt19937_64 random(42);
    std::vector<int64_t> values(1024);
    for (auto &v : values) {
        int64_t limit = 1;
        // digits_max may be at most 18: 10^18 fits in int64_t, 10^19 does not. A draw of 3 digits
        // gives limit 1000 and values from -999 to 999.
        for (int d = static_cast<int>(random() % digits_max) + 1; d > 0; --d) limit *= 10;
        v = static_cast<int64_t>(random() % static_cast<uint64_t>(limit)) * ((random() & 1) ? 1 : -1);
    }
    return values;
}

void BM_IntegerToText(benchmark::State &state) {
    auto values = sample_values(static_cast<int>(state.range(0)));
    char field[24];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cvt::integer_to_text(values[i++ & 1023], 21, 1, 0, field));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_IntegerToText)->Arg(4)->Arg(10)->Arg(18);

void BM_TextToInteger(benchmark::State &state) {
    auto values = sample_values(static_cast<int>(state.range(0)));
    std::vector<char> fields(values.size() * 21);
    // The fields lie end to end, 21 characters apart, so the loop below has to use the same
    // stride.
    for (size_t k = 0; k < values.size(); ++k) cvt::integer_to_text(values[k], 21, 1, 0, &fields[k * 21]);
    size_t i = 0;
    int64_t result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cvt::text_to_integer(&fields[(i++ & 1023) * 21], 21, cvt::kInBlanksNull, &result));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextToInteger)->Arg(4)->Arg(10)->Arg(18);

void BM_DataToTextHex(benchmark::State &state) {
    auto values = sample_values(18);
    char field[16];
    size_t i = 0;
    for (auto _ : state) {
        // 16 characters are enough for any 8-byte value, at 4 bits per hexadecimal digit.
        benchmark::DoNotOptimize(cvt::data_to_text(&values[i++ & 1023], 16, 8, 16, 1, field));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DataToTextHex);

void BM_TextToDataHex(benchmark::State &state) {
    auto values = sample_values(18);
    std::vector<char> fields(values.size() * 16);
    for (size_t k = 0; k < values.size(); ++k) cvt::data_to_text(&values[k], 16, 8, 16, 16, &fields[k * 16]);
    size_t i = 0;
    uint64_t result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cvt::text_to_data(&fields[(i++ & 1023) * 16], 16, 8, 16, 0, &result));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextToDataHex);

}  // namespace

BENCHMARK_MAIN();
