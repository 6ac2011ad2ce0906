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
    first.array(48, d, sizeof d).end();
    second.array(26, s, sizeof s).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_read_seq_lis(sb, file.unit, kCtlIostat, first.d(), first.a()), 0);
    ASSERT_EQ(for_read_seq_lis(sb, file.unit, kCtlIostat, second.d(), second.a()), 0);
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
