// Speed of the foreign floating-format conversions on ordinary values, as the
// unformatted transfer calls them (one value per call, options 0, through the
// function pointer chosen for the item), against a byte reversal of the same
// values: the cost that CONVERT='BIG_ENDIAN' pays per element. Each case
// converts 10^6 values; the best of several rounds counts.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "tvkrmd/cvt_float.h"

namespace {

constexpr int kValues = 1000000;
constexpr int kRounds = 15;

using Routine = uint32_t (*)(const void *, uint32_t, void *);

struct Case {
    const char *name;
    Routine to_foreign;    // fills the input of the case from IEEE values (null: IEEE input)
    Routine routine;
    int in_size, out_size;
};

const Case kCases[] = {
    {"ieee_single_to_zep_f", nullptr, cvt_ieee_single_to_zep_f, 4, 4},
    {"zep_f_to_ieee_single", cvt_ieee_single_to_zep_f, cvt_zep_f_to_ieee_single, 4, 4},
    {"ieee_double_to_zep_d", nullptr, cvt_ieee_double_to_zep_d, 8, 8},
    {"zep_d_to_ieee_double", cvt_ieee_double_to_zep_d, cvt_zep_d_to_ieee_double, 8, 8},
    {"ieee_double_to_zep_g", nullptr, cvt_ieee_double_to_zep_g, 8, 8},
    {"zep_g_to_ieee_double", cvt_ieee_double_to_zep_g, cvt_zep_g_to_ieee_double, 8, 8},
    {"ieee_double_to_zep_h", nullptr, cvt_ieee_double_to_zep_h, 8, 16},
    {"zep_h_to_ieee_double", cvt_ieee_double_to_zep_h, cvt_zep_h_to_ieee_double, 16, 8},
    {"ieee_single_to_ibm_short", nullptr, cvt_ieee_single_to_ibm_short, 4, 4},
    {"ibm_short_to_ieee_single", cvt_ieee_single_to_ibm_short, cvt_ibm_short_to_ieee_single, 4, 4},
    {"ieee_double_to_ibm_long", nullptr, cvt_ieee_double_to_ibm_long, 8, 8},
    {"ibm_long_to_ieee_double", cvt_ieee_double_to_ibm_long, cvt_ibm_long_to_ieee_double, 8, 8},
    {"ieee_double_to_cray", nullptr, cvt_ieee_double_to_cray, 8, 8},
    {"cray_to_ieee_double", cvt_ieee_double_to_cray, cvt_cray_to_ieee_double, 8, 8},
};

template <typename F>
double best_ns(F &&f) {
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / kValues);
    }
    return best;
}

}  // namespace

int main() {
    std::mt19937_64 rng(7);
    std::lognormal_distribution<double> magnitude(0.0, 10.0);
    std::vector<double> doubles(kValues);
    std::vector<float> singles(kValues);
    for (int i = 0; i < kValues; ++i) {
        doubles[i] = (rng() & 1 ? -1 : 1) * magnitude(rng);
        singles[i] = static_cast<float>(doubles[i]);
    }
    std::vector<unsigned char> in(16 * static_cast<size_t>(kValues)), out(16 * static_cast<size_t>(kValues));

    // The lower bound: reversing the bytes of each 8-byte value.
    std::memcpy(in.data(), doubles.data(), 8 * static_cast<size_t>(kValues));
    const double swap_ns = best_ns([&] {
        for (int i = 0; i < kValues; ++i) {
            uint64_t v;
            std::memcpy(&v, &in[8 * static_cast<size_t>(i)], 8);
            v = __builtin_bswap64(v);
            std::memcpy(&out[8 * static_cast<size_t>(i)], &v, 8);
        }
    });
    std::printf("%-26s %6.2f ns/value\n", "byte reversal (8 bytes)", swap_ns);

    for (const Case &c : kCases) {
        const bool single = c.in_size == 4 || c.out_size == 4;
        const unsigned char *ieee = single ? reinterpret_cast<const unsigned char *>(singles.data())
                                           : reinterpret_cast<const unsigned char *>(doubles.data());
        const size_t ieee_size = single ? 4 : 8;
        for (int i = 0; i < kValues; ++i) {
            if (c.to_foreign) c.to_foreign(ieee + ieee_size * i, 0, &in[static_cast<size_t>(c.in_size) * i]);
            else std::memcpy(&in[static_cast<size_t>(c.in_size) * i], ieee + ieee_size * i, ieee_size);
        }
        volatile Routine routine = c.routine;  // called through a pointer, as the transfer does
        uint32_t failures = 0;
        const double ns = best_ns([&] {
            const Routine f = routine;
            for (int i = 0; i < kValues; ++i)
                failures += f(&in[static_cast<size_t>(c.in_size) * i], 0, &out[static_cast<size_t>(c.out_size) * i]) != 1;
        });
        std::printf("%-26s %6.2f ns/value   %5.2fx byte reversal%s\n", c.name, ns, ns / swap_ns,
                    failures ? "   (some values did not convert with result 1)" : "");
    }
    return 0;
}
