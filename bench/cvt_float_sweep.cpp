// Sweep of the foreign floating-format conversions against the exact model
// of tests/support/float_model.hpp: random patterns for every routine, with
// random options (now and then an invalid one), reported per routine.
//
// A third of the patterns are random bits; a third have a random fraction
// under an exponent near one of the target's limits (smallest normal,
// smallest denormal, largest value), where rounding, overflow and underflow
// decide; the rest have an exponent anywhere in the range the two formats
// share.
//
// Each line also counts the expected results, to show what the patterns reach.
//
// Usage: cvt_float_sweep [patterns-per-routine (default 40000)] [seed]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "../tests/support/float_routines.hpp"

namespace model = tvkrmd::test::float_model;
using tvkrmd::test::FloatRoutine;
using tvkrmd::test::kFloatRoutines;

namespace {

struct Generator {
    std::mt19937_64 rng;

    uint64_t bits() { return rng(); }
    int between(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint64_t>(hi - lo + 1)); }

    // Random bytes; for a chosen value exponent `top` (value in
    // [2^(top-1), 2^top)) the exponent field is set to the nearest field
    // whose values have that exponent.
    void pattern(model::Fmt from, model::Fmt to, int kind, bool big, uint8_t *out) {
        const model::Layout l = model::layout(from);
        for (int i = 0; i < l.bytes; ++i) out[i] = static_cast<uint8_t>(bits());
        if (kind == 0) return;
        const model::Layout t = model::layout(to);
        int top;
        if (kind == 1) {
            const int keys[] = {t.radix_bits * t.e_min, t.radix_bits * t.e_max, t.ieee ? t.e_min - t.digits : 0};
            top = keys[bits() % 3] + between(-8, 8);
        } else {
            const int lo = std::max(l.radix_bits * l.e_min, t.radix_bits * t.e_min) - 4;
            const int hi = std::min(l.radix_bits * l.e_max, t.radix_bits * t.e_max) + 4;
            top = between(lo, hi);
        }
        // value exponent of a field e with the leading digit set: radix_bits * (e - bias) (+0)
        int e = l.radix_bits == 4 ? (top + 3) / 4 + l.bias : top + l.bias;
        if (e < 0) e = 0;
        if (e > (1 << l.exp_bits) - 1) e = (1 << l.exp_bits) - 1;
        uint8_t logical[16];
        model::to_logical(from, out, big, logical);
        model::Nat all = model::nat_of_bytes(logical, l.bytes);
        model::Nat frac = all.bits(0, l.frac_bits);
        if (bits() % 32 == 0) {  // zeros, infinities and the ZEP reserved operand
            frac = model::Nat{};
            e = bits() % 2 ? 0 : (1 << l.exp_bits) - 1;
        } else if (!l.hidden && bits() % 8 != 0) frac.set_bit(l.frac_bits - 1 - static_cast<int>(bits() % l.radix_bits));
        model::put_fields(from, all.bit(8 * l.bytes - 1), model::Nat::of(static_cast<uint64_t>(e)), frac, big, out);
    }

    uint32_t options() {
        static const uint32_t roundings[] = {0x0, 0x1, 0x2, 0x4, 0x8, 0x10};
        if (bits() % 64 == 0) return static_cast<uint32_t>(bits());  // almost always invalid
        return roundings[bits() % 6] | (bits() % 2 ? 0x20u : 0u) | (bits() % 2 ? 0x40u : 0u);
    }
};

void print_hex(const uint8_t *p, int n) {
    for (int i = 0; i < n; ++i) std::printf("%02X", p[i]);
}

}  // namespace

int main(int argc, char **argv) {
    const long per_routine = argc > 1 ? std::atol(argv[1]) : 40000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240615;
    Generator gen{std::mt19937_64(seed)};
    long total = 0, mismatches = 0;
    for (const FloatRoutine &r : kFloatRoutines) {
        const int in_size = model::layout(r.from).bytes, out_size = model::layout(r.to).bytes;
        long bad = 0;
        long by_result[12] = {};
        for (long i = 0; i < per_routine; ++i) {
            const uint32_t options = gen.options();
            uint8_t src[16], got[16] = {}, want[16];
            gen.pattern(r.from, r.to, static_cast<int>(i % 3), (options & 0x20) != 0, src);
            const uint32_t result = r.plain(src, options, got);
            const model::Outcome expected = model::convert(r.from, r.to, src, options);
            ++by_result[expected.result < 12 ? expected.result : 0];
            std::memcpy(want, expected.bytes, sizeof want);
            if (result == expected.result && std::memcmp(got, want, static_cast<size_t>(out_size)) == 0) continue;
            if (++bad <= 5) {
                std::printf("MISMATCH %s(", r.name);
                print_hex(src, in_size);
                std::printf(", 0x%X): %u ", options, result);
                print_hex(got, out_size);
                std::printf(", expected %u ", expected.result);
                print_hex(want, out_size);
                std::printf("\n");
            }
        }
        std::printf("%-30s %8ld patterns %6ld mismatches   results", r.name, per_routine, bad);
        for (int code : {1, 3, 6, 7, 9, 10, 11}) std::printf(" %d:%ld", code, by_result[code]);
        std::printf("\n");
        total += per_routine;
        mismatches += bad;
    }
    std::printf("total: %ld patterns, %ld mismatches (seed %llu)\n", total, mismatches,
                static_cast<unsigned long long>(seed));
    return mismatches ? 1 : 0;
}
