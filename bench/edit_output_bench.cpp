// Cost of output editing over the conversion it calls: the same values
// edited through for__edit_output (dispatch, operands, record position) and
// through the conversion directly, for G, F and E fields of doubles and I
// fields of 4-byte integers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_integer.hpp"
#include "forrtl/edit_output.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/lub.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace {

namespace rtl = tvkrmd::rtl;
namespace cvt = tvkrmd::cvt;

// Runs each descriptor twice over shared values, through the editor and through the bare
// conversion, so that the difference is the editor's own cost. edit_doubles points a Lub at a
// record buffer, hangs it on a FmtState and passes items one by one; convert_doubles steps an
// output pointer by hand. Both write kValues adjacent fields per iteration and count items the
// same way, which keeps the rates comparable. A Descriptor holds the settings for both routes and
// has to describe the same field for each.
constexpr int kValues = 4096;

// Built on the first call and shared afterwards; callers fetch it before their timed loop, so the
// setup is not measured.
const std::vector<double> &doubles() {
    static const std::vector<double> v = [] {
        std::mt19937_64 gen(7);
        std::uniform_real_distribution<double> mant(1.0, 10.0);
        // Magnitudes from 1e-6 to just under 1e9 make G use both its exponent and its fixed form,
        // and still fit F16.4: nine digits, the point and four decimals take 14 characters.
        std::uniform_int_distribution<int> exp(-6, 8);
        std::vector<double> out(kValues);
        for (double &x : out) x = mant(gen) * std::pow(10.0, exp(gen));
        return out;
    }();
    return v;
}

const std::vector<int32_t> &integers() {
    static const std::vector<int32_t> v = [] {
        std::mt19937 gen(11);
        // The longest value, -100000000, takes 10 of the 12 characters.
        std::uniform_int_distribution<int32_t> dist(-100000000, 100000000);
        std::vector<int32_t> out(kValues);
        for (int32_t &x : out) x = dist(gen);
        return out;
    }();
    return v;
}

struct Descriptor {
    uint8_t code;
    int32_t w, d, e;
    uint32_t direct_flags;  // the conversion's flags for the direct call
    int32_t int_limit;
};

// The editor sees code, w, d and e; the last two members go to the direct call. A changed code
// needs matching direct_flags, or the pair stops measuring the same work.
constexpr Descriptor kG{rtl::fc::kGwd, 25, 16, 0, 0, 25};
constexpr Descriptor kF{rtl::fc::kFwd, 16, 4, 0, CVT_IEEE_OUT_F, 16};
constexpr Descriptor kE{rtl::fc::kEwd, 16, 7, 0, CVT_IEEE_OUT_E, 0};

// Edits every value into one record through the editor.
void edit_doubles(benchmark::State &state, const Descriptor &desc) {
    const std::vector<double> &values = doubles();
    std::vector<char> record(static_cast<size_t>(desc.w) * kValues);
    rtl::Lub lub{};
    lub.rec_buf = lub.rec_start = record.data();
    // One past the last byte; for G25.16 the record is 25 * 4096 = 102400 bytes, with no room to
    // spare.
    lub.rec_end = record.data() + record.size();
    rtl::FmtState fs{};
    fs.lub = &lub;
    fs.code = desc.code;
    fs.w = desc.w;
    fs.d = desc.d;
    fs.e = desc.e;
    for (auto _ : state) {
        // The record has room for one pass, so the position goes back to the start before the
        // next.
        lub.rec_pos = record.data();
        for (const double &x : values) {
            // The cast is needed because the part takes a non-const pointer; the values must stay
            // unchanged, as later benchmarks read the same vector.
            rtl::FmtPart part{const_cast<double *>(&x), 48, 8};
            benchmark::DoNotOptimize(rtl::for__edit_output(&fs, &part));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// The same fields by the conversion alone.
void convert_doubles(benchmark::State &state, const Descriptor &desc) {
    const std::vector<double> &values = doubles();
    std::vector<char> record(static_cast<size_t>(desc.w) * kValues);
    for (auto _ : state) {
        char *at = record.data();
        for (double x : values) {
            benchmark::DoNotOptimize(
                cvt::ieee_t_to_field(x, desc.w, 0, desc.d, desc.int_limit, desc.e, desc.direct_flags, at));
            at += desc.w;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_EditG25_16(benchmark::State &s) { edit_doubles(s, kG); }
void BM_ConvertG25_16(benchmark::State &s) { convert_doubles(s, kG); }
void BM_EditF16_4(benchmark::State &s) { edit_doubles(s, kF); }
void BM_ConvertF16_4(benchmark::State &s) { convert_doubles(s, kF); }
void BM_EditE16_7(benchmark::State &s) { edit_doubles(s, kE); }
void BM_ConvertE16_7(benchmark::State &s) { convert_doubles(s, kE); }

void BM_EditI12(benchmark::State &state) {
    const std::vector<int32_t> &values = integers();
    std::vector<char> record(12 * kValues);
    rtl::Lub lub{};
    lub.rec_buf = lub.rec_start = record.data();
    lub.rec_end = record.data() + record.size();
    rtl::FmtState fs{};
    fs.lub = &lub;
    fs.code = rtl::fc::kIw;
    fs.w = 12;
    // Matches the 1 passed to integer_to_text in BM_ConvertI12; change both together.
    fs.d = 1;
    for (auto _ : state) {
        lub.rec_pos = record.data();
        for (const int32_t &x : values) {
            rtl::FmtPart part{const_cast<int32_t *>(&x), 9, 4};
            benchmark::DoNotOptimize(rtl::for__edit_output(&fs, &part));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_ConvertI12(benchmark::State &state) {
    const std::vector<int32_t> &values = integers();
    std::vector<char> record(12 * kValues);
    for (auto _ : state) {
        char *at = record.data();
        for (int32_t x : values) {
            benchmark::DoNotOptimize(cvt::integer_to_text(x, 12, 1, 0, at));
            at += 12;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

BENCHMARK(BM_EditG25_16);
BENCHMARK(BM_ConvertG25_16);
BENCHMARK(BM_EditF16_4);
BENCHMARK(BM_ConvertF16_4);
BENCHMARK(BM_EditE16_7);
BENCHMARK(BM_ConvertE16_7);
BENCHMARK(BM_EditI12);
BENCHMARK(BM_ConvertI12);

}  // namespace

BENCHMARK_MAIN();
