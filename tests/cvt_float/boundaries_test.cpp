// Every routine against the reference model over the boundaries that matter:
// exponents at both ends of the source format and around the target's
// smallest normal, denormal and largest values; fractions with a single bit,
// a run of ones, or a tie, at every bit position (so that every rounding cut,
// including the shrinking ones of IEEE denormals and IBM hexadecimal
// normalisation, meets halves, just-below and just-above halves, and odd and
// even last kept bits); both signs; every rounding mode; the underflow report
// and big-endian IEEE operands.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/float_routines.hpp"

namespace {

using tvkrmd::test::FloatRoutine;
using tvkrmd::test::kFloatRoutineRoundings;
using tvkrmd::test::kFloatRoutines;
namespace model = tvkrmd::test::float_model;

// The binary exponents (value in [2^(t-1), 2^t)) where the target's
// behaviour changes.
std::vector<int> key_exponents(model::Fmt to) {
    const model::Layout l = model::layout(to);
    std::vector<int> keys = {l.radix_bits * l.e_min, l.radix_bits * l.e_max, 0};
    if (l.ieee) keys.push_back(l.e_min - l.digits);
    return keys;
}

// Source exponent fields whose values lie near a key exponent, plus the ends
// of the field.
std::vector<int> exponent_fields(model::Fmt from, model::Fmt to) {
    const model::Layout l = model::layout(from);
    const int top_field = (1 << l.exp_bits) - 1;
    std::set<int> fields = {0, 1, 2, top_field - 2, top_field - 1, top_field};
    const auto keys = key_exponents(to);
    for (int e = 0; e <= top_field; ++e) {
        uint8_t bytes[16];
        model::put_fields(from, false, model::Nat::of(static_cast<uint64_t>(e)), model::ones(l.frac_bits), false, bytes);
        const model::Value v = model::decode(from, bytes, false);
        if (v.kind != model::Value::Finite) continue;
        const int top = v.n.bit_length() + v.k;
        for (int key : keys)
            if (top >= key - 6 && top <= key + 6) fields.insert(e);
    }
    return {fields.begin(), fields.end()};
}

std::vector<model::Nat> fraction_fields(model::Fmt from) {
    const model::Layout l = model::layout(from);
    const int n = l.frac_bits;
    std::vector<model::Nat> leads = {model::Nat{}};
    if (!l.hidden) {  // IBM and Cray store their leading digit: vary it
        leads = {model::Nat::power_of_two(n - 1)};
        if (l.radix_bits == 4)
            for (int s = 2; s <= 4; ++s) leads.push_back(model::Nat::power_of_two(n - s));
    }
    std::vector<model::Nat> out;
    for (const auto &lead : leads) {
        out.push_back(lead);
        out.push_back(model::add(lead, model::ones(n - (l.hidden ? 0 : l.radix_bits))));
        for (int j = 0; j + 1 < n - (l.hidden ? 0 : l.radix_bits); ++j) {
            const model::Nat half = model::Nat::power_of_two(j);
            out.push_back(model::add(lead, half));                                        // a tie at bit j
            out.push_back(model::add(lead, model::add(half, model::Nat::of(1))));         // just above
            out.push_back(model::add(lead, model::ones(j)));                              // just below
            out.push_back(model::add(lead, model::add(half, model::Nat::power_of_two(j + 1))));  // odd, tie
        }
    }
    return out;
}

std::string hex(const uint8_t *p, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

class CvtFloatBoundaries : public ::testing::TestWithParam<FloatRoutine> {};

TEST_P(CvtFloatBoundaries, AgreeWithTheExactModel) {
    const FloatRoutine &r = GetParam();
    const model::Layout in = model::layout(r.from), out = model::layout(r.to);
    const bool ieee_operand = in.ieee || out.ieee;
    int failures = 0;
    long checked = 0;
    for (int e : exponent_fields(r.from, r.to)) {
        for (const auto &frac : fraction_fields(r.from)) {
            for (int negative = 0; negative < 2; ++negative) {
                for (uint32_t rounding : kFloatRoutineRoundings) {
                    // The modifiers alternate so that each meets every pattern over the modes.
                    const uint32_t options = rounding | (checked % 3 == 1 ? 0x40u : 0u) |
                                             (ieee_operand && checked % 4 == 2 ? 0x20u : 0u);
                    ++checked;
                    uint8_t src[16] = {}, got[16], want[16];
                    const bool big_in = in.ieee && (options & 0x20);
                    model::put_fields(r.from, negative, model::Nat::of(static_cast<uint64_t>(e)), frac, big_in, src);
                    std::memset(got, 0, sizeof got);
                    const uint32_t result = r.plain(src, options, got);
                    const model::Outcome expected = model::convert(r.from, r.to, src, options);
                    std::memcpy(want, expected.bytes, sizeof want);
                    if (result != expected.result || std::memcmp(got, want, static_cast<size_t>(out.bytes)) != 0) {
                        ADD_FAILURE() << r.name << "(" << hex(src, in.bytes) << ", options 0x" << std::hex << options
                                      << ") gave " << std::dec << result << " " << hex(got, out.bytes)
                                      << ", expected " << expected.result << " " << hex(want, out.bytes);
                        if (++failures == 10) return;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(AllRoutines, CvtFloatBoundaries, ::testing::ValuesIn(kFloatRoutines),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
