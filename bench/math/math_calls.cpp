// The mathematics entries against the bare C library functions they wrap:
// 10^7 calls of each, over 1024 varied arguments, best of five. Prints one
// line per workload: name, seconds of the entry, seconds of the bare call
// ("-" where the entry wraps no single C function).
//   math_calls            every workload
//   math_calls NAME       the entry of one workload alone (seconds)
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

#include "tvkrmd/math.h"

namespace {

constexpr int kCalls = 10000000;
constexpr int kValues = 1024;
double g_x[kValues], g_y[kValues];
tvkrmd_complex8 g_c8[kValues], g_d8[kValues];
tvkrmd_complex16 g_c16[kValues], g_d16[kValues];
volatile double g_sink;

void fill() {
    for (int i = 0; i < kValues; ++i) {
        double t = (i + 0.5) / kValues;
        g_x[i] = 0.1 + 3.0 * t;     // sin, exp, log, pow base
        g_y[i] = -2.0 + 4.0 * t;    // pow exponent
        g_c8[i] = {float(0.5 + t), float(1.5 - t)};
        g_d8[i] = {float(2.0 - t), float(0.25 + t)};
        g_c16[i] = {0.5 + t, 1.5 - t};
        g_d16[i] = {2.0 - t, 0.25 + t};
    }
}

template <typename Body>
double best_of_five(Body body) {
    double best = 1e30;
    for (int rep = 0; rep < 5; ++rep) {
        auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (int i = 0; i < kCalls; ++i) sum += body(i & (kValues - 1));
        g_sink = sum;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    return best;
}

struct Workload {
    const char *name;
    double (*entry)(int);
    double (*bare)(int);  // null: no single C function
};

const Workload kWorkloads[] = {
    {"sin_d", [](int i) { return sin_d(&g_x[i]); }, [](int i) { return std::sin(g_x[i]); }},
    {"exp_d", [](int i) { return exp_d(&g_x[i]); }, [](int i) { return std::exp(g_x[i]); }},
    {"log_d", [](int i) { return log_d(&g_x[i]); }, [](int i) { return std::log(g_x[i]); }},
    {"dpowd", [](int i) { return dpowd(g_x[i], g_y[i]); }, [](int i) { return std::pow(g_x[i], g_y[i]); }},
    {"dpowi", [](int i) { return dpowi(g_x[i], (i & 15) - 7); }, nullptr},
    {"cpowc", [](int i) { return double(tvkrmd_c8_from_bits(cpowc(g_c8[i], g_d8[i])).re); }, nullptr},
    {"dcpowdc",
     [](int i) {
         tvkrmd_complex16 r;
         return dcpowdc(&r, g_c16[i], g_d16[i])->re;
     },
     [](int i) {
         return std::pow(std::complex<double>(g_c16[i].re, g_c16[i].im),
                         std::complex<double>(g_d16[i].re, g_d16[i].im))
             .real();
     }},
    {"cdivc", [](int i) { return double(tvkrmd_c8_from_bits(cdivc(g_c8[i], g_d8[i])).re); }, nullptr},
    {"dcdivdc",
     [](int i) {
         tvkrmd_complex16 r;
         return dcdivdc(&r, g_c16[i], g_d16[i])->re;
     },
     nullptr},
    {"abs_c", [](int i) { return double(abs_c(&g_c8[i])); }, nullptr},
    {"abs_dc", [](int i) { return abs_dc(&g_c16[i]); },
     [](int i) { return std::hypot(g_c16[i].re, g_c16[i].im); }},
};

}  // namespace

int main(int argc, char **argv) {
    fill();
    for (const auto &w : kWorkloads) {
        if (argc > 1 && std::strcmp(argv[1], w.name) != 0) continue;
        double ours = best_of_five(w.entry);
        if (argc > 1) {
            std::printf("%.4f\n", ours);
            return 0;
        }
        if (w.bare != nullptr)
            std::printf("%s %.4f %.4f\n", w.name, ours, best_of_five(w.bare));
        else
            std::printf("%s %.4f -\n", w.name, ours);
    }
    return 0;
}
