// The _FI and _FII kernels as compiled code calls them on 32-bit Windows:
// the operands pushed on the x87 stack above values the caller keeps there
// (or, for the degree functions and the integer helpers, on the machine
// stack), the exported stub called, and the result read from the x87 stack
// or EAX. Each case compares the result, bit for bit, with the C kernel's
// run under the same x87 control word, and checks that the values below
// the operands, the depth of the x87 stack, the control word and every
// general register the routine does not return survive.
#include <gtest/gtest.h>

#if defined(_WIN32) && defined(__i386__)
#include <cstring>
#include <functional>
#include <vector>

#include "support/register_call.hpp"
#include "tvkrmd/intrinsic_families.h"

namespace {

using tvkrmd::test::dll_export;
using tvkrmd::test::register_call;
using tvkrmd::test::RegisterCall;

// Where the operands go and where the result comes back.
enum class Shape {
    X87,           // operands on the x87 stack, the result there
    StackFloat,    // REAL*4 operands on the machine stack, the result on the x87 stack
    StackDouble,   // REAL*8 operands on the machine stack, the result on the x87 stack
    StackInteger,  // INTEGER*4 operands on the machine stack, the result in EAX
};

struct FiCase {
    const char *entry;
    Shape shape;
    std::vector<double> operands;  // in argument order, a complex value as its two parts
    std::function<std::vector<double>()> kernel;
    uint16_t control = 0;  // nonzero: the x87 control word of the caller (and of the kernel's run)
};

// Precision control 24 bits, every exception masked: the extended-precision
// sum of cabs rounds differently under it.
constexpr uint16_t kSinglePrecision = 0x007F;

std::vector<double> parts(tvkrmd_complex16 z) { return {z.re, z.im}; }

const FiCase kCases[] = {
    {"_FIsin", Shape::X87, {0.5}, [] { return std::vector<double>{_FIsin(0.5)}; }},
    {"_FIIsqrt", Shape::X87, {2.0}, [] { return std::vector<double>{_FIIsqrt(2.0)}; }},
    {"_FIexp", Shape::X87, {1.0}, [] { return std::vector<double>{_FIexp(1.0)}; }},
    {"_FIcotan", Shape::X87, {0.3}, [] { return std::vector<double>{_FIcotan(0.3)}; }},
    {"_FIanint", Shape::X87, {-2.5}, [] { return std::vector<double>{_FIanint(-2.5)}; }},
    {"_FIatan2", Shape::X87, {1.0, -2.0}, [] { return std::vector<double>{_FIatan2(1.0, -2.0)}; }},
    {"_FIamod", Shape::X87, {7.5, 2.0}, [] { return std::vector<double>{_FIamod(7.5, 2.0)}; }},
    {"_FIIsign", Shape::X87, {3.0, -1.0}, [] { return std::vector<double>{_FIIsign(3.0, -1.0)}; }},
    {"_FIdim", Shape::X87, {5.0, 2.0}, [] { return std::vector<double>{_FIdim(5.0, 2.0)}; }},
    {"_FIfexp_", Shape::X87, {2.0, 0.5}, [] { return std::vector<double>{_FIfexp_(2.0, 0.5)}; }},
    {"_FIdprod", Shape::X87, {3.0, 0.1}, [] { return std::vector<double>{_FIdprod(3.0, 0.1)}; }},
    {"_FIcabs", Shape::X87, {3.0, 4.0}, [] { return std::vector<double>{_FIcabs({3.0, 4.0})}; }},
    {"_FIIcabs", Shape::X87, {1.0, 3e-4}, [] { return std::vector<double>{_FIIcabs({1.0, 3e-4})}; }, kSinglePrecision},
    {"_FIcsqrt", Shape::X87, {-4.0, 0.0}, [] { return parts(_FIcsqrt({-4.0, 0.0})); }},
    {"_FIIclog", Shape::X87, {1.0, 1.0}, [] { return parts(_FIIclog({1.0, 1.0})); }},
    {"_FIcdiv", Shape::X87, {1.0, 1.0, 0.0, 2.0}, [] { return parts(_FIcdiv({1.0, 1.0}, {0.0, 2.0})); }},
    {"_FIcpow", Shape::X87, {1.0, 2.0, 0.5, -1.0}, [] { return parts(_FIcpow({1.0, 2.0}, {0.5, -1.0})); }},
    {"_FIsind", Shape::StackFloat, {30.0}, [] { return std::vector<double>{_FIsind(30.0f)}; }},
    {"_FIatan2d", Shape::StackFloat, {1.0, -1.0}, [] { return std::vector<double>{_FIatan2d(1.0f, -1.0f)}; }},
    {"_FIIdcosd", Shape::StackDouble, {60.0}, [] { return std::vector<double>{_FIIdcosd(60.0)}; }},
    {"_FIdatan2d", Shape::StackDouble, {-1.0, 2.0}, [] { return std::vector<double>{_FIdatan2d(-1.0, 2.0)}; }},
    {"_FIibits4", Shape::StackInteger, {0xF0, 4, 4}, [] { return std::vector<double>{double(_FIibits4(0xF0, 4, 4))}; }},
    {"_FIibits2", Shape::StackInteger, {0x8000, 12, 8},
     [] { return std::vector<double>{double(_FIibits2(0x8000, 12, 8))}; }},
    {"_FIizext", Shape::StackInteger, {-1, 1}, [] { return std::vector<double>{double(_FIizext(-1, 1))}; }},
    {"_FIjzext", Shape::StackInteger, {-1, 2}, [] { return std::vector<double>{double(_FIjzext(-1, 2))}; }},
};

// Values the caller keeps on the x87 stack below the operands: as many as
// leave the stack full at the call, so that a kernel started on it would
// overflow it.
const double kKept[] = {1.25, -7.5e300, 3.0e-300, 0.1, -2.0, 1e10, 42.0, -0.0};
// 1 + 2^-63 in the x87's ten-byte form: no double holds it.
const unsigned char kDeep[10] = {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};

uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

uint16_t x87_control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// The kernel run under the control word the stub is called with.
std::vector<double> under_control(uint16_t control, const std::function<std::vector<double>()> &kernel) {
    if (control == 0) return kernel();
    const uint16_t saved = x87_control();
    __asm__ volatile("fldcw %0" : : "m"(control));
    std::vector<double> out = kernel();
    __asm__ volatile("fldcw %0" : : "m"(saved));
    return out;
}

// The operands into the machine-stack words, in the width of the shape.
void load_stack(const FiCase &c, RegisterCall &r) {
    unsigned char words[sizeof r.stack] = {};
    size_t at = 0;
    for (double v : c.operands) {
        if (c.shape == Shape::StackFloat) {
            float f = float(v);
            std::memcpy(words + at, &f, sizeof f), at += sizeof f;
        } else if (c.shape == Shape::StackDouble) {
            std::memcpy(words + at, &v, sizeof v), at += sizeof v;
        } else {
            int32_t i = int32_t(v);
            std::memcpy(words + at, &i, sizeof i), at += sizeof i;
        }
    }
    std::memcpy(r.stack, words, sizeof words);
}

TEST(FiRegisterStubs, TakeTheirOperandsWhereTheConventionPutsThemAndKeepTheRest) {
    int index = 0;
    for (const FiCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << index++ << ": " << c.entry);
        const void *entry = dll_export(TVKRMD_SHARED_LIBRARY, c.entry);
        ASSERT_NE(entry, nullptr);
        const std::vector<double> expected = under_control(c.control, c.kernel);
        const bool integer = c.shape == Shape::StackInteger;
        // The stack full at the call, but for the room a result pushed on it
        // needs: the deep value and the kept ones below the operands.
        const uint32_t kept = (c.shape == Shape::X87 ? 8 - uint32_t(c.operands.size()) : integer ? 8 : 7) - 1;

        RegisterCall r{};
        r.eax = 0xA1A1A1A1, r.ebx = 0xB2B2B2B2, r.ecx = 0xC3C3C3C3, r.edx = 0xD4D4D4D4;
        r.esi = 0x5E5E5E5E, r.edi = 0x6F6F6F6F, r.ebp = 0x7A7A7A7A;
        std::memcpy(r.x87, kKept, sizeof kKept);
        std::memcpy(r.deep, kDeep, sizeof kDeep);
        r.has_deep = 1;
        r.x87_pushed = kept;
        if (c.shape == Shape::X87) {
            for (double v : c.operands) r.x87[r.x87_pushed++] = v;
        } else {
            load_stack(c, r);
        }
        r.x87_popped = kept + (integer ? 0 : uint32_t(expected.size()));
        r.control = c.control;
        const uint16_t control = c.control ? c.control : x87_control();
        const RegisterCall before = r;
        register_call(entry, r);

        EXPECT_EQ(std::memcmp(r.deep, kDeep, sizeof kDeep), 0) << "the extended-precision value below";
        for (uint32_t k = 0; k < kept; ++k) EXPECT_EQ(bits_of(r.x87[k]), bits_of(kKept[k])) << "kept value " << k;
        if (integer) {
            EXPECT_EQ(int32_t(r.eax), int32_t(expected[0]));
        } else {
            EXPECT_EQ(r.eax, before.eax);
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(bits_of(r.x87[kept + k]), bits_of(expected[k]))
                    << "result part " << k << ": " << r.x87[kept + k] << " against " << expected[k];
        }
        EXPECT_EQ(tvkrmd::test::x87_top(r.status_after), tvkrmd::test::x87_top(r.status_before)) << "x87 depth";
        EXPECT_EQ(r.status_after & tvkrmd::test::kX87StackFault, 0u);
        EXPECT_EQ(r.control, control) << "the caller's control word";
        EXPECT_EQ(r.ebx, before.ebx);
        EXPECT_EQ(r.ecx, before.ecx);
        EXPECT_EQ(r.edx, before.edx);
        EXPECT_EQ(r.esi, before.esi);
        EXPECT_EQ(r.edi, before.edi);
        EXPECT_EQ(r.ebp, before.ebp);
    }
}

}  // namespace

#endif
