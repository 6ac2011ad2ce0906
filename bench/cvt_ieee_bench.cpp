// Speed of the IEEE conversions against std::to_chars / std::from_chars
// (same digits) and snprintf / strtod, with the ratios printed in the same
// run. Each case converts 10^6 values; the best of several interleaved rounds counts.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tvkrmd/cvt_ieee.h"

namespace {

// Compares three ways of turning doubles into text, and three ways of reading text back, over
// identical inputs. The value sets come from a fixed seed; bench_format and bench_parse wrap each
// contender in a lambda that walks a complete set and returns a checksum, which time_three has
// timed pass by pass and row prints with ratios. The sets must hold exactly kValues entries,
// because once divides by that constant and not by the size of the set.
constexpr int kValues = 1000000;
constexpr int kRepeats = 15;

// Taking in the checksums through a volatile keeps the compiler from discarding conversions whose
// results nothing else uses.
volatile uint64_t sink;

// Times three conversions over all values, interleaved so that a busy
// machine slows them alike; the best of kRepeats rounds counts, in ns per
// value.
struct Times {
    double ours = 1e300, ref1 = 1e300, ref2 = 1e300;
};

// A pass makes one std::function call, so that indirection is spread over a million values and
// hardly shows. A pass of 50 ms comes out as 5e7 / 1e6 = 50 ns.
double once(const std::function<uint64_t()> &f) {
    auto t0 = std::chrono::steady_clock::now();
    sink = sink + f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / kValues;
}

Times time_three(const std::function<uint64_t()> &ours, const std::function<uint64_t()> &ref1,
                 const std::function<uint64_t()> &ref2) {
    Times t;
    for (int r = 0; r < kRepeats; ++r) {
        t.ours = std::min(t.ours, once(ours));
        t.ref1 = std::min(t.ref1, once(ref1));
        t.ref2 = std::min(t.ref2, once(ref2));
    }
    return t;
}

struct FormatCase {
    const char *name;
    int w, d;
    uint32_t flags;
    std::chars_format format;
    int precision;           // to_chars precision giving the same digits
    const char *printf_format;
    const std::vector<double> *values;
};

void row(const char *what, double ours, double ref1, const char *name1, double ref2, const char *name2) {
    std::printf("%-28s %8.1f ns  %-13s %8.1f ns (x%.2f)  %-9s %8.1f ns (x%.2f)\n", what, ours, name1, ref1,
                ours / ref1, name2, ref2, ours / ref2);
}

void bench_format(const FormatCase &c) {
    const std::vector<double> &v = *c.values;
    Times t = time_three([&] {
        char out[64];
        uint64_t sum = 0;
        for (double x : v) {
            // Width 12 is what selects the nonzero fifth argument, and among the cases in main
            // just F12.5 has it; another case of that width would get it too.
            cvt_ieee_t_to_text(&x, c.w, 0, c.d, c.w == 12 ? 12 : 0, 0, c.flags, out);
            // One character per field ties the checksum to the output; w must lie in 2..64 for the
            // index and the field to stay inside out.
            sum += static_cast<unsigned char>(out[c.w - 2]);
        }
        return sum;
    }, [&] {
        char out[64];
        uint64_t sum = 0;
        for (double x : v) {
            auto r = std::to_chars(out, out + sizeof out, x, c.format, c.precision);
            sum += static_cast<unsigned char>(r.ptr[-1]);
        }
        return sum;
    }, [&] {
        char out[64];
        uint64_t sum = 0;
        for (double x : v) {
            int n = std::snprintf(out, sizeof out, c.printf_format, x);
            sum += static_cast<unsigned char>(out[n - 1]);
        }
        return sum;
    });
    row(c.name, t.ours, t.ref1, "to_chars", t.ref2, "snprintf");
}

void bench_parse(const char *name, const std::vector<std::string> &texts) {
    Times t = time_three([&] {
        uint64_t sum = 0;
        for (const std::string &s : texts) {
            double r;
            cvt_text_to_ieee_t(s.data(), static_cast<int32_t>(s.size()), 0, 0, 0, &r);
            uint64_t b;
            std::memcpy(&b, &r, 8);
            sum += b;
        }
        return sum;
    }, [&] {
        uint64_t sum = 0;
        for (const std::string &s : texts) {
            double r;
            std::from_chars(s.data(), s.data() + s.size(), r);
            uint64_t b;
            std::memcpy(&b, &r, 8);
            sum += b;
        }
        return sum;
    }, [&] {
        uint64_t sum = 0;
        for (const std::string &s : texts) {
            double r = std::strtod(s.c_str(), nullptr);
            uint64_t b;
            std::memcpy(&b, &r, 8);
            sum += b;
        }
        return sum;
    });
    row(name, t.ours, t.ref1, "from_chars", t.ref2, "strtod");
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
        // An exponent field of all ones, about 1 pattern in 2048, is an infinity or NaN and is
        // dropped, hence the loop on size instead of a count.
        if (std::isfinite(d)) wide.push_back(d);
    }
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    for (int i = 0; i < kValues; ++i) {
        // The cast comes before the subtraction because rng() is unsigned and 0 - 3 would wrap.
        // The powers run from -3 to 5, so 2.5 with a remainder of 8 gives 250000.
        double x = mant(rng) * std::pow(10.0, static_cast<int>(rng() % 9) - 3);
        moderate.push_back((rng() & 1) ? -x : x);
    }

    std::printf("%d values per case, best of %d interleaved runs; (xR) = our time / reference time\n", kValues, kRepeats);
    // The E field has its 16 digits after the point, while to_chars and printf put one before it,
    // so precision 15 gives the same count: 1 + 15 = 16.
    bench_format({"E25.16 (random bits)", 25, 16, 0x1, std::chars_format::scientific, 15, "%25.15E", &wide});
    bench_format({"E25.16 (1e-3..1e6)", 25, 16, 0x1, std::chars_format::scientific, 15, "%25.15E", &moderate});
    bench_format({"F12.5 (1e-3..1e6)", 12, 5, 0x2, std::chars_format::fixed, 5, "%12.5f", &moderate});
    bench_format({"G15.7 (1e-3..1e6)", 15, 7, 0x0, std::chars_format::general, 7, "%15.7G", &moderate});

    std::vector<std::string> full, shortt;
    char buf[64];
    for (int i = 0; i < kValues; ++i) {
        // Precision 16 means 17 significant digits, enough to identify any double.
        auto r = std::to_chars(buf, buf + sizeof buf, wide[i], std::chars_format::scientific, 16);
        full.emplace_back(buf, r.ptr);
        r = std::to_chars(buf, buf + sizeof buf, moderate[i], std::chars_format::general, 7);
        shortt.emplace_back(buf, r.ptr);
    }
    bench_parse("parse 17 digits (random)", full);
    bench_parse("parse 7 digits (1e-3..1e6)", shortt);
    return 0;
}
