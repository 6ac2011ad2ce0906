// Speed of the IEEE conversions against std::to_chars / std::from_chars
// (same digits) and snprintf / strtod, with the ratios printed in the same
// run. Each case converts 10^6 values; the best of several repetitions counts.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tvkrmd/cvt_ieee.h"

namespace {

constexpr int kValues = 1000000;
constexpr int kRepeats = 7;

volatile uint64_t sink;

// Best time of kRepeats runs of f over all values, in ns per value.
double time_per_value(const std::function<uint64_t()> &f) {
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        sink = sink + f();
        auto t1 = std::chrono::steady_clock::now();
        double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / kValues;
        if (ns < best) best = ns;
    }
    return best;
}

struct FormatCase {
    const char *name;
    int w, d;
    uint32_t flags;
    std::chars_format format;
    int precision;           // to_chars precision giving the same digits
    const char *printf_spec;
    const std::vector<double> *values;
};

void row(const char *what, double ours, double ref1, const char *name1, double ref2, const char *name2) {
    std::printf("%-28s %8.1f ns  %-13s %8.1f ns (x%.2f)  %-9s %8.1f ns (x%.2f)\n", what, ours, name1, ref1,
                ours / ref1, name2, ref2, ours / ref2);
}

void bench_format(const FormatCase &c) {
    const std::vector<double> &v = *c.values;
    double ours = time_per_value([&] {
        char out[64];
        uint64_t sum = 0;
        for (double x : v) {
            cvt_ieee_t_to_text(&x, c.w, 0, c.d, c.w == 12 ? 12 : 0, 0, c.flags, out);
            sum += static_cast<unsigned char>(out[c.w - 2]);
        }
        return sum;
    });
    double tc = time_per_value([&] {
        char out[64];
        uint64_t sum = 0;
        for (double x : v) {
            auto r = std::to_chars(out, out + sizeof out, x, c.format, c.precision);
            sum += static_cast<unsigned char>(r.ptr[-1]);
        }
        return sum;
    });
    double sp = time_per_value([&] {
        char out[64];
        uint64_t sum = 0;
        for (double x : v) {
            int n = std::snprintf(out, sizeof out, c.printf_spec, x);
            sum += static_cast<unsigned char>(out[n - 1]);
        }
        return sum;
    });
    row(c.name, ours, tc, "to_chars", sp, "snprintf");
}

void bench_parse(const char *name, const std::vector<std::string> &texts) {
    double ours = time_per_value([&] {
        uint64_t sum = 0;
        for (const std::string &s : texts) {
            double r;
            cvt_text_to_ieee_t(s.data(), static_cast<int32_t>(s.size()), 0, 0, 0, &r);
            uint64_t b;
            std::memcpy(&b, &r, 8);
            sum += b;
        }
        return sum;
    });
    double fc = time_per_value([&] {
        uint64_t sum = 0;
        for (const std::string &s : texts) {
            double r;
            std::from_chars(s.data(), s.data() + s.size(), r);
            uint64_t b;
            std::memcpy(&b, &r, 8);
            sum += b;
        }
        return sum;
    });
    double st = time_per_value([&] {
        uint64_t sum = 0;
        for (const std::string &s : texts) {
            double r = std::strtod(s.c_str(), nullptr);
            uint64_t b;
            std::memcpy(&b, &r, 8);
            sum += b;
        }
        return sum;
    });
    row(name, ours, fc, "from_chars", st, "strtod");
}

}  // namespace

int main() {
    std::mt19937_64 rng(2024);
    std::vector<double> wide, moderate;
    wide.reserve(kValues);
    moderate.reserve(kValues);
    while (static_cast<int>(wide.size()) < kValues) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, 8);
        if (std::isfinite(d)) wide.push_back(d);
    }
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    for (int i = 0; i < kValues; ++i) {
        double x = mant(rng) * std::pow(10.0, static_cast<int>(rng() % 9) - 3);
        moderate.push_back((rng() & 1) ? -x : x);
    }

    std::printf("%d values per case, best of %d runs; (xR) = our time / reference time\n", kValues, kRepeats);
    bench_format({"E25.16 (random bits)", 25, 16, 0x1, std::chars_format::scientific, 15, "%25.15E", &wide});
    bench_format({"E25.16 (1e-3..1e6)", 25, 16, 0x1, std::chars_format::scientific, 15, "%25.15E", &moderate});
    bench_format({"F12.5 (1e-3..1e6)", 12, 5, 0x2, std::chars_format::fixed, 5, "%12.5f", &moderate});
    bench_format({"G15.7 (1e-3..1e6)", 15, 7, 0x0, std::chars_format::general, 7, "%15.7G", &moderate});

    std::vector<std::string> full, shortt;
    char buf[64];
    for (int i = 0; i < kValues; ++i) {
        auto r = std::to_chars(buf, buf + sizeof buf, wide[i], std::chars_format::scientific, 16);
        full.emplace_back(buf, r.ptr);
        r = std::to_chars(buf, buf + sizeof buf, moderate[i], std::chars_format::general, 7);
        shortt.emplace_back(buf, r.ptr);
    }
    bench_parse("parse 17 digits (random)", full);
    bench_parse("parse 7 digits (1e-3..1e6)", shortt);
    return 0;
}
