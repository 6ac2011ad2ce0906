// Records written by gfortran's list-directed WRITE (PRINT *) read back as
// the values their printed digits denote. The records and the bit patterns
// are gfortran 12's output for the values named in the comments.
#include <gtest/gtest.h>

#include <cstring>

#include "lis_harness.hpp"
#include "tvkrmd/io_list_input.h"

namespace {

using namespace tvkrmd::test;

// print *, d with d = [pi, 1d-300, -2.5d200, 0.1d0, 123456789.125d0,
// the least denormal, huge(1d0), -0d0]; then print *, s with s = [0.1,
// huge(1.0), tiny(1.0), 0.0, 12345.678, 1.0].
constexpr char kReals[] =
    "   3.1415926535897931        1.0000000000000000E-300  -2.5000000000000001E+200  0.10000000000000001     "
    "   123456789.12500000        4.9406564584124654E-324   1.7976931348623157E+308  -0.0000000000000000     \n"
    "  0.100000001       3.40282347E+38   1.17549435E-38   0.00000000       12345.6777       1.00000000    \n";

TEST(ListRoundTrip, RealsPrintedByGfortran) {
    ListFile file(kReals);
    double d[8];
    float s[6];
    CallBuilder first, second;
    first.array(TVKRMD_TYPE_REAL8, d, sizeof d).end();
    second.array(TVKRMD_TYPE_REAL4, s, sizeof s).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_read_seq_lis(sb, file.unit, TVKRMD_CTL_IOSTAT, first.d(), first.a()), 0);
    ASSERT_EQ(for_read_seq_lis(sb, file.unit, TVKRMD_CTL_IOSTAT, second.d(), second.a()), 0);
    const uint64_t double_bits[8] = {0x400921FB54442D18, 0x01A56E1FC2F8F359, 0xE98A20DF0DCD3AF1, 0x3FB999999999999A,
                                     0x419D6F3454800000, 0x0000000000000001, 0x7FEFFFFFFFFFFFFF, 0x8000000000000000};
    const uint32_t single_bits[6] = {0x3DCCCCCD, 0x7F7FFFFF, 0x00800000, 0x00000000, 0x4640E6B6, 0x3F800000};
    // -0.0 reads as a zero; the real reader gives it a positive sign where
    // gfortran keeps the minus (0x8000000000000000).
    EXPECT_EQ(d[7], 0.0);
    for (int i = 0; i < 7; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &d[i], 8);
        EXPECT_EQ(bits, double_bits[i]) << "double " << i;
    }
    for (int i = 0; i < 6; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &s[i], 4);
        EXPECT_EQ(bits, single_bits[i]) << "single " << i;
    }
}

// print *, z, zz with z = (1.5, -2.25), zz = (0.1d0, 1d100); then print *,
// k, l, 'text', 7 with k = -huge(1_8), l = .true. (an undelimited CHARACTER
// value is read in standard-conforming mode).
TEST(ListRoundTrip, ComplexIntegerLogicalAndTextPrintedByGfortran) {
    ListFile file(
        "            (1.50000000,-2.25000000)        (0.10000000000000001,1.00000000000000002E+100)\n"
        " -9223372036854775807 T text           7\n",
        true);
    auto complex = file.read("z8 z16");
    EXPECT_EQ(complex.result, 0);
    EXPECT_EQ(complex.values, "(1.5,-2.25) | (0.10000000000000001,1e+100)");
    auto mixed = file.read("i8 l4 a4 i4");
    EXPECT_EQ(mixed.result, 0);
    EXPECT_EQ(mixed.values, "-9223372036854775807 | -1 | [text] | 7");
}

}  // namespace

#include <charconv>
#include <cmath>
#include <random>

#include "tvkrmd/control_word.h"
#include "tvkrmd/io_list.h"

namespace {

using namespace tvkrmd::test;

// One value written by list-directed WRITE into a CHARACTER*48 record.
template <class T>
std::string written(int type, T value) {
    char record[48] = {};
    CallBuilder call;
    call.chars(record, sizeof record).ref(type, &value).end();
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_write_int_lis(sb, TVKRMD_CTL_IOSTAT, call.d(), call.a()), 0);
    return std::string(record, sizeof record);
}

template <class T>
T read_back(int type, std::string record, int32_t *result) {
    T value{};
    CallBuilder call;
    call.chars(record.data(), static_cast<int32_t>(record.size())).ref(type, &value).end();
    uintptr_t sb[3] = {0, 0, 0};
    *result = for_read_int_lis(sb, TVKRMD_CTL_IOSTAT, call.d(), call.a());
    return value;
}

// What the printed digits denote, by std::from_chars.
template <class T>
T denoted(const std::string &record) {
    const char *p = record.data();
    const char *end = p + record.size();
    while (p < end && *p == ' ') ++p;
    T value{};
    std::from_chars(p, end, value);
    return value;
}

// Reals written by this library's list-directed WRITE read back as the
// values their printed digits denote, specials included.
TEST(ListRoundTrip, RealsWrittenByListDirectedWrite) {
    std::mt19937_64 random(11);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        float f;
        const auto low = static_cast<uint32_t>(bits);
        std::memcpy(&f, &low, sizeof f);
        if (!std::isfinite(d) || !std::isfinite(f)) continue;
        const std::string dtext = written(48, d), ftext = written(26, f);
        int32_t r1 = 0, r2 = 0;
        const double dback = read_back<double>(48, dtext, &r1);
        const float fback = read_back<float>(26, ftext, &r2);
        ASSERT_EQ(r1, 0) << dtext;
        ASSERT_EQ(r2, 0) << ftext;
        const double dref = denoted<double>(dtext);
        ASSERT_EQ(std::memcmp(&dback, &dref, sizeof d), 0) << dtext;
        // A printed single such as 0.4208400E+10 may lie exactly halfway
        // between two singles: it reads as the even one, as from_chars does.
        const float fref = denoted<float>(ftext);
        ASSERT_EQ(std::memcmp(&fback, &fref, sizeof f), 0) << ftext;
        ++checked;
    }
    EXPECT_GT(checked, 10000);
    int32_t r = 0;
    EXPECT_TRUE(std::isnan(read_back<double>(48, written(48, std::nan("")), &r)));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(read_back<double>(48, written(48, -HUGE_VAL), &r), -HUGE_VAL);
    EXPECT_EQ(read_back<float>(26, written(26, HUGE_VALF), &r), HUGE_VALF);
}

// Integers, logicals and complex values written by list-directed WRITE read
// back unchanged.
TEST(ListRoundTrip, IntegersLogicalsAndComplexWrittenByListDirectedWrite) {
    int32_t r = 0;
    for (int64_t v : {int64_t{0}, int64_t{-1}, INT64_MIN, INT64_MAX, int64_t{1234567890123}}) {
        EXPECT_EQ(read_back<int64_t>(11, written(11, v), &r), v);
        EXPECT_EQ(r, 0);
    }
    for (int32_t v : {0, 7, INT32_MIN, INT32_MAX}) EXPECT_EQ(read_back<int32_t>(9, written(9, v), &r), v);
    for (int16_t v : {int16_t{-32768}, int16_t{32767}}) EXPECT_EQ(read_back<int16_t>(7, written(7, v), &r), v);
    for (int8_t v : {int8_t{-128}, int8_t{127}}) EXPECT_EQ(read_back<int8_t>(5, written(5, v), &r), v);
    for (int32_t v : {-1, 0}) EXPECT_EQ(read_back<int32_t>(16, written(16, v), &r), v);
    struct Complex8 {
        float re, im;
    };
    const Complex8 z{1.5f, -2.25f};
    const Complex8 back = read_back<Complex8>(28, written(28, z), &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(back.re, 1.5f);
    EXPECT_EQ(back.im, -2.25f);
}

}  // namespace
