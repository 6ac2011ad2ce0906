// Character and random-number workloads timed against their references in
// one run. Each workload prints its best time of several and the ratio to
// its reference:
//   INDEX of a 1-character substring in 1 MiB      vs memchr
//   INDEX of a 12-character substring in 1 MiB     vs std::string_view::find
//   10^6 blank-padded comparisons of 80 characters vs memcmp plus a tail check
//   (kernel and lexical forms)
//   RANDOM_NUMBER into 10^8 REAL*8: `random_fill` prints the seconds of the
//   fill alone, for bench/intrinsics/run.sh to set beside gfortran's.
// The entries are called through the shared library, as compiled code does.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tvkrmd/character.h"
#include "tvkrmd/kel.h"
#include "tvkrmd/random.h"

namespace {

volatile int64_t g_sink;

template <typename Body>
double best_seconds(int runs, Body body) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

void row(const char *name, double ours, const char *reference, double theirs, double target) {
    double ratio = ours / theirs;
    std::printf("%-34s %10.6f  %-22s %10.6f  %6.2f  (target <= %.1f)%s\n", name, ours, reference, theirs, ratio,
                target, ratio <= target ? "" : "  MISSED");
}

// A 1 MiB text of lower-case letters; the needle sits at the end.
std::string haystack(const std::string &needle) {
    std::mt19937 random(1);
    std::string s(1 << 20, 'a');
    for (auto &c : s) c = static_cast<char>('a' + random() % 26);
    s.replace(s.size() - needle.size(), needle.size(), needle);
    return s;
}

void index_workloads() {
    constexpr int kRepeats = 200;
    std::string one = haystack("X");
    double ours1 = best_seconds(5, [&] {
        for (int i = 0; i < kRepeats; ++i)
            g_sink = g_sink + for_index(one.data(), static_cast<int32_t>(one.size()), "X", 1);
    });
    double ref1 = best_seconds(5, [&] {
        for (int i = 0; i < kRepeats; ++i)
            g_sink = g_sink + (static_cast<const char *>(std::memchr(one.data(), 'X', one.size())) - one.data());
    });
    row("INDEX 1 char in 1 MiB x200", ours1, "memchr", ref1, 1.5);

    const std::string needle = "qwzxjvkqpmzy";
    std::string twelve = haystack(needle);
    double ours12 = best_seconds(5, [&] {
        for (int i = 0; i < kRepeats; ++i)
            g_sink = g_sink + for_index(twelve.data(), static_cast<int32_t>(twelve.size()), needle.data(), 12);
    });
    std::string_view view(twelve);
    double ref12 = best_seconds(5, [&] {
        for (int i = 0; i < kRepeats; ++i) g_sink = g_sink + static_cast<int64_t>(view.find(needle));
    });
    row("INDEX 12 chars in 1 MiB x200", ours12, "string_view::find", ref12, 1.5);
}

// 1024 pairs of an 80-character string and a shorter or equal one that is
// equal to it up to blanks, or differs somewhere.
struct Pairs {
    std::vector<std::string> a, b;
};
Pairs comparison_pairs() {
    std::mt19937 random(2);
    Pairs p;
    for (int i = 0; i < 1024; ++i) {
        int text = 40 + static_cast<int>(random() % 40);
        std::string a(80, ' ');
        for (int k = 0; k < text; ++k) a[k] = static_cast<char>('A' + random() % 26);
        std::string b = a.substr(0, text + random() % (80 - text + 1));
        if (random() % 4 == 0) b[random() % b.size()] ^= 1;
        p.a.push_back(a);
        p.b.push_back(b);
    }
    return p;
}

bool reference_equal(const std::string &a, const std::string &b) {
    size_t common = std::min(a.size(), b.size());
    if (std::memcmp(a.data(), b.data(), common) != 0) return false;
    const std::string &longer = a.size() > b.size() ? a : b;
    for (size_t k = common; k < longer.size(); ++k)
        if (longer[k] != ' ') return false;
    return true;
}

void comparison_workloads() {
    constexpr int kComparisons = 1000000;
    Pairs p = comparison_pairs();
    auto len = [](const std::string &s) { return static_cast<int32_t>(s.size()); };
    double kernel = best_seconds(5, [&] {
        int64_t n = 0;
        for (int i = 0; i < kComparisons; ++i) {
            const std::string &a = p.a[i & 1023], &b = p.b[i & 1023];
            n += _KelStringCompareEqlPadded(a.data(), len(a), b.data(), len(b), ' ');
        }
        g_sink = g_sink + n;
    });
    double lexical = best_seconds(5, [&] {
        int64_t n = 0;
        for (int i = 0; i < kComparisons; ++i) {
            const std::string &a = p.a[i & 1023], &b = p.b[i & 1023];
            n += for_lle(a.data(), len(a), b.data(), len(b));
        }
        g_sink = g_sink + n;
    });
    double reference = best_seconds(5, [&] {
        int64_t n = 0;
        for (int i = 0; i < kComparisons; ++i) n += reference_equal(p.a[i & 1023], p.b[i & 1023]);
        g_sink = g_sink + n;
    });
    row("10^6 padded compares (kernel)", kernel, "memcmp + tail", reference, 1.5);
    row("10^6 padded compares (LLE)", lexical, "memcmp + tail", reference, 1.5);
}

int random_fill() {
    constexpr size_t kCount = 100000000;
    std::vector<double> a(kCount, 0.0);
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kCount; ++i) a[i] = for_random_number();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double check = 0;
    for (size_t i = 0; i < kCount; i += 1000) check += a[i];
    std::printf("%.6f\n%.6f\n", check * 0, s);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "random_fill") == 0) return random_fill();
    std::printf("%-34s %10s  %-22s %10s  %6s\n", "workload", "ours (s)", "reference", "ref (s)", "ratio");
    index_workloads();
    comparison_workloads();
    return 0;
}
