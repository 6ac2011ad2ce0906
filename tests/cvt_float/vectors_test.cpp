// Known values of the foreign-format conversions, written out as bytes, run
// through both the exported routines and the reference model of
// support/float_model.hpp (so that a fault in the model shows as well).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/float_routines.hpp"

namespace {

using tvkrmd::test::FloatRoutine;
using tvkrmd::test::kFloatRoutines;
namespace model = tvkrmd::test::float_model;

const FloatRoutine &routine(const std::string &name) {
    for (const auto &r : kFloatRoutines)
        if (name == r.name) return r;
    ADD_FAILURE() << "no routine " << name;
    return kFloatRoutines[0];
}

std::string hex(const uint8_t *p, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

struct Vector {
    const char *routine;
    uint32_t options;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    uint32_t result;
};

// Bytes as stored: ZEP in 16-bit little-endian words, IBM and Cray
// big-endian, IEEE little-endian unless option 0x20.
const Vector kVectors[] = {
    // ZEP F word 0 = 0x4080 is 1.0.
    {"cvt_zep_f_to_ieee_single", 0, {0x80, 0x40, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3F}, 1},
    // Exponent 0: zero whatever the fraction with sign 0, the reserved operand with sign 1.
    {"cvt_zep_f_to_ieee_single", 0, {0x12, 0x00, 0x56, 0x34}, {0x00, 0x00, 0x00, 0x00}, 1},
    {"cvt_zep_f_to_ieee_single", 0, {0x12, 0x80, 0x56, 0x34}, {0xFF, 0xFF, 0xBF, 0x7F}, 6},
    // pi: ZEP F words 0x4149 0x0FDB, IEEE 0x40490FDB.
    {"cvt_ieee_single_to_zep_f", 0, {0xDB, 0x0F, 0x49, 0x40}, {0x49, 0x41, 0xDB, 0x0F}, 1},
    {"cvt_zep_f_to_ieee_single", 0, {0x49, 0x41, 0xDB, 0x0F}, {0xDB, 0x0F, 0x49, 0x40}, 1},
    // Infinities and NaN to ZEP: the reserved operand.
    {"cvt_ieee_single_to_zep_f", 0, {0x00, 0x00, 0x80, 0x7F}, {0x00, 0x80, 0x00, 0x00}, 10},
    {"cvt_ieee_single_to_zep_f", 0, {0x00, 0x00, 0x80, 0xFF}, {0x00, 0x80, 0x00, 0x00}, 7},
    {"cvt_ieee_single_to_zep_f", 0, {0x00, 0x00, 0xC0, 0x7F}, {0x00, 0x80, 0x00, 0x00}, 6},
    // The smallest normal single is a normal ZEP F; the smallest denormal underflows.
    {"cvt_ieee_single_to_zep_f", 0, {0x00, 0x00, 0x80, 0x00}, {0x80, 0x01, 0x00, 0x00}, 1},
    {"cvt_ieee_single_to_zep_f", 0, {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, 1},
    {"cvt_ieee_single_to_zep_f", 0x40, {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, 11},
    {"cvt_ieee_single_to_zep_f", 0x40, {0x01, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x00}, 11},
    // -0.0: ZEP has no negative zero.
    {"cvt_ieee_single_to_zep_f", 0, {0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x00}, 1},
    // Big-endian IEEE input.
    {"cvt_ieee_single_to_zep_f", 0x20, {0x3F, 0x80, 0x00, 0x00}, {0x80, 0x40, 0x00, 0x00}, 1},
    {"cvt_zep_f_to_ieee_single", 0x20, {0x80, 0x40, 0x00, 0x00}, {0x3F, 0x80, 0x00, 0x00}, 1},
    // 1.0E300 overflows ZEP D: the largest value under truncation, else the reserved operand.
    {"cvt_ieee_double_to_zep_d", 0x2, {0x9C, 0x75, 0x88, 0x3C, 0xE4, 0xAB, 0x3E, 0x7E},
     {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 9},
    {"cvt_ieee_double_to_zep_d", 0, {0x9C, 0x75, 0x88, 0x3C, 0xE4, 0xAB, 0x3E, 0x7E},
     {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 9},
    {"cvt_ieee_double_to_zep_d", 0x4, {0x9C, 0x75, 0x88, 0x3C, 0xE4, 0xAB, 0x3E, 0xFE},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 9},
    // 1.0 + 2^-53 in ZEP D is a tie for IEEE double: even, or away under ZEP rounding.
    {"cvt_zep_d_to_ieee_double", 0, {0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, 1},
    {"cvt_zep_d_to_ieee_double", 0x10, {0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00},
     {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, 1},
    // ZEP G and H 1.0.
    {"cvt_zep_g_to_ieee_double", 0, {0x10, 0x40, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1},
    {"cvt_zep_h_to_ieee_double", 0, {0x01, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1},
    // The largest double is exact in ZEP H; 2^-1074 in ZEP H is the smallest denormal double.
    {"cvt_ieee_double_to_zep_h", 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F},
     {0x00, 0x44, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF0, 0, 0, 0, 0, 0, 0}, 1},
    {"cvt_zep_h_to_ieee_double", 0, {0xCF, 0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0x01, 0, 0, 0, 0, 0, 0, 0}, 1},
    // IBM 0x41100000 is 1.0; 0x41000001 is unnormalised; -118.625 is C2 76 A0 00.
    {"cvt_ibm_short_to_ieee_single", 0, {0x41, 0x10, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3F}, 1},
    {"cvt_ibm_short_to_ieee_single", 0, {0x41, 0x00, 0x00, 0x01}, {0xFF, 0xFF, 0xBF, 0x7F}, 6},
    {"cvt_ibm_short_to_ieee_single", 0, {0x41, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xBF, 0x7F}, 6},
    {"cvt_ibm_short_to_ieee_single", 0, {0x80, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x80}, 1},
    {"cvt_ieee_single_to_ibm_short", 0, {0x00, 0x40, 0xED, 0xC2}, {0xC2, 0x76, 0xA0, 0x00}, 1},
    {"cvt_ibm_short_to_ieee_single", 0, {0xC2, 0x76, 0xA0, 0x00}, {0x00, 0x40, 0xED, 0xC2}, 1},
    // 0.1 fits IBM long exactly.
    {"cvt_ieee_double_to_ibm_long", 0, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
     {0x40, 0x19, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}, 1},
    // IEEE infinity to IBM: the largest magnitude, success; NaN: FF 00 00 00.
    {"cvt_ieee_single_to_ibm_short", 0, {0x00, 0x00, 0x80, 0x7F}, {0x7F, 0xFF, 0xFF, 0xFF}, 1},
    {"cvt_ieee_single_to_ibm_short", 0, {0x00, 0x00, 0x80, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, 1},
    {"cvt_ieee_double_to_ibm_long", 0, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F},
     {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
    {"cvt_ieee_double_to_ibm_long", 0, {1, 0, 0, 0, 0, 0, 0xF0, 0x7F}, {0xFF, 0, 0, 0, 0, 0, 0, 0}, 6},
    {"cvt_ieee_single_to_ibm_short", 0, {0x00, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x00}, 1},
    // Cray 0x4001800000000000 is 1.0; 0x0000000000000001 is invalid.
    {"cvt_cray_to_ieee_double", 0, {0x40, 0x01, 0x80, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1},
    {"cvt_cray_to_ieee_single", 0, {0x40, 0x01, 0x80, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3F}, 1},
    {"cvt_cray_to_ieee_double", 0, {0, 0, 0, 0, 0, 0, 0, 1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0x7F}, 6},
    {"cvt_cray_to_ieee_single", 0, {0x60, 0x00, 0x80, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xBF, 0x7F}, 6},
    // 2^200 overflows single: infinity by default, the largest value under truncation.
    {"cvt_cray_to_ieee_single", 0, {0x40, 0xC9, 0x80, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x80, 0x7F}, 9},
    {"cvt_cray_to_ieee_single", 0x2, {0x40, 0xC9, 0x80, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0x7F, 0x7F}, 9},
    {"cvt_cray_to_ieee_single", 0x4, {0xC0, 0xC9, 0x80, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0x7F, 0xFF}, 9},
    // -2^-200 underflows single, keeping the sign.
    {"cvt_cray_to_ieee_single", 0x40, {0xBF, 0x39, 0x80, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x80}, 11},
    // 1 + 2^-48 is a tie for Cray.
    {"cvt_ieee_double_to_cray", 0, {0x10, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x40, 0x01, 0x80, 0, 0, 0, 0, 0}, 1},
    {"cvt_ieee_double_to_cray", 0x10, {0x10, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x40, 0x01, 0x80, 0, 0, 0, 0, 1}, 1},
    {"cvt_ieee_double_to_cray", 0x8, {0x10, 0, 0, 0, 0, 0, 0xF0, 0xBF}, {0xC0, 0x01, 0x80, 0, 0, 0, 0, 1}, 1},
    {"cvt_ieee_double_to_cray", 0x4, {0x10, 0, 0, 0, 0, 0, 0xF0, 0xBF}, {0xC0, 0x01, 0x80, 0, 0, 0, 0, 0}, 1},
    // Infinities and NaN to Cray.
    {"cvt_ieee_double_to_cray", 0, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, {0x60, 0, 0, 0, 0, 0, 0, 0}, 10},
    {"cvt_ieee_double_to_cray", 0, {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}, {0xE0, 0, 0, 0, 0, 0, 0, 0}, 7},
    {"cvt_ieee_single_to_cray", 0, {0x01, 0x00, 0x80, 0xFF}, {0x60, 0, 0, 0, 0, 0, 0, 0}, 6},
    {"cvt_ieee_single_to_cray", 0, {0x00, 0x00, 0x00, 0x80}, {0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
};

TEST(CvtFloatVectors, RoutinesAndModelGiveTheKnownBytes) {
    for (const auto &v : kVectors) {
        const FloatRoutine &r = routine(v.routine);
        SCOPED_TRACE(std::string(v.routine) + " options " + std::to_string(v.options) + " input " +
                     hex(v.in.data(), static_cast<int>(v.in.size())));
        uint8_t out[17];
        std::memset(out, 0xAA, sizeof out);
        EXPECT_EQ(r.plain(v.in.data(), v.options, out), v.result);
        EXPECT_EQ(hex(out, static_cast<int>(v.out.size())), hex(v.out.data(), static_cast<int>(v.out.size())));
        EXPECT_EQ(out[v.out.size()], 0xAA) << "wrote past the value";

        const model::Outcome expected = model::convert(r.from, r.to, v.in.data(), v.options);
        EXPECT_EQ(expected.result, v.result) << "model";
        EXPECT_EQ(hex(expected.bytes, static_cast<int>(v.out.size())), hex(v.out.data(), static_cast<int>(v.out.size())))
            << "model";
    }
}

// Options with two rounding bits or a bit above 0x40 return 3 and leave the
// output as it was; the twins read the options through their pointer.
TEST(CvtFloatVectors, InvalidOptionsWriteNothing) {
    const uint8_t one_single[16] = {0x00, 0x00, 0x80, 0x3F, 0, 0, 0xF0, 0x3F};
    for (const auto &r : kFloatRoutines) {
        for (uint32_t options : {0x3u, 0x11u, 0x18u, 0x80u, 0x100u, 0x80000000u, 0x1Fu}) {
            uint8_t out[16];
            std::memset(out, 0x5C, sizeof out);
            EXPECT_EQ(r.plain(one_single, options, out), 3u) << r.name << " " << options;
            EXPECT_EQ(r.by_reference(one_single, &options, out), 3u) << r.name << " " << options;
            for (uint8_t b : out) ASSERT_EQ(b, 0x5C) << r.name << " wrote with invalid options";
        }
    }
}

TEST(CvtFloatVectors, TwinsAndInPlaceConversionAgreeWithThePlainRoutine) {
    const uint8_t patterns[][16] = {
        {0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
        {0x41, 0x76, 0xA0, 0x00, 0x40, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
        {0x9C, 0x75, 0x88, 0x3C, 0xE4, 0xAB, 0x3E, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto &r : kFloatRoutines) {
        for (const auto &p : patterns) {
            for (uint32_t options : {0x0u, 0x2u, 0x24u, 0x48u}) {
                uint8_t plain[16] = {}, twin[16] = {}, in_place[16];
                const uint32_t a = r.plain(p, options, plain);
                EXPECT_EQ(r.by_reference(p, &options, twin), a) << r.name;
                EXPECT_EQ(std::memcmp(plain, twin, 16), 0) << r.name;
                std::memcpy(in_place, p, 16);
                const int out_size = model::layout(r.to).bytes;
                EXPECT_EQ(r.plain(in_place, options, in_place), a) << r.name;
                EXPECT_EQ(std::memcmp(plain, in_place, static_cast<size_t>(out_size)), 0) << r.name;
            }
        }
    }
}

}  // namespace
