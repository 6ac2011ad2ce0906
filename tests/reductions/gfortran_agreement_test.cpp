// Agreement with gfortran: a generated Fortran program computes SUM,
// PRODUCT, MAXVAL and MINVAL with DIM (and MASK) over finite data given as
// bit patterns, with lower bounds other than 1, a strided section, rank 3
// and a zero extent, and prints every result element's bits. REAL results
// and COMPLEX*8 sums must agree bit for bit; COMPLEX*8 products, which this
// library forms in double precision, to a few units in the last place.
// Skipped when gfortran is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reduction_support.hpp"
#include "support/child_process.hpp"
#include "support/gfortran.hpp"
#include "support/scratch_files.hpp"

namespace {

using tvkrmd::test::make_array;
using tvkrmd::test::packed_strides;
using tvkrmd::test::take_result;
using tvkrmd::test::TestArray;

// Reinterprets each element's bytes as a signed integer, so that comparing words compares bits and
// -0.0 differs from 0.0. A 4-byte word is sign-extended, matching what I0 prints for an
// INTEGER(4): 1.0f becomes 1065353216 and -1.0f becomes -1082130432. T must be 4 or 8 bytes wide.
template <typename T>
std::vector<int64_t> patterns(const std::vector<T> &v) {
    std::vector<int64_t> out;
    for (const T &x : v) {
        if constexpr (sizeof(T) == 4) {
            int32_t b;
            std::memcpy(&b, &x, 4);
            out.push_back(b);
        } else {
            int64_t b;
            std::memcpy(&b, &x, 8);
            out.push_back(b);
        }
    }
    return out;
}

// Builds a Fortran array constructor from the patterns, each with the kind suffix. After every
// sixth item the line is continued with an ampersand, also when that item is the last, in which
// case the closing bracket stands on the next line.
std::string literal_list(const std::vector<int64_t> &bits, const char *kind) {
    std::string s = "[";
    for (size_t i = 0; i < bits.size(); ++i) {
        if (i) s += ", ";
        // Fortran applies the minus to an already formed literal, and 9223372036854775808 does not
        // fit INTEGER(8), so this one value is written as a difference.
        if (bits[i] == INT64_MIN) s += "(-9223372036854775807_8-1_8)";
        else s += std::to_string(bits[i]) + kind;
        if (i % 6 == 5) s += " &\n    ";
    }
    return s + "]";
}

// One comparison. The position in the list matters: the n-th case is checked against the n-th line
// the Fortran program prints, so each `fortran` text must print exactly one line.
struct Case {
    std::string label;
    std::vector<int64_t> ours;   // the result's words (4-byte words for REAL*4 and COMPLEX*8)
    double tolerance;            // 0: bit for bit; else relative, per word as REAL*4
    std::string fortran;         // prints the words on one line
};

// The seed is fixed, but the values need not be the same with every standard library. That does no
// harm, because the bits drawn here are also written into the Fortran source, and both sides
// reduce the same data.
std::vector<float> values4(size_t n, uint32_t seed, float lo, float hi) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    std::vector<float> v(n);
    for (auto &x : v) x = u(g);
    return v;
}
std::vector<double> values8(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<double> v(n);
    for (auto &x : v) x = u(g);
    return v;
}

using Entry = void (*)(tvkrmd_array_descriptor *, int32_t, const tvkrmd_array_descriptor *, int32_t);
using MaskedEntry = void (*)(tvkrmd_array_descriptor *, int32_t, const tvkrmd_array_descriptor *, int32_t,
                             const tvkrmd_array_descriptor *);

// Calls an unmasked entry with the rank from the descriptor and DIM counted from 1. take_result
// copies the result temporary and releases it, so nothing is left for the caller to free.
template <typename T>
std::vector<int64_t> run(Entry e, TestArray &a, int dim) {
    tvkrmd_array_descriptor r{};
    e(&r, a.desc.rank, &a.desc, dim);
    return patterns(take_result<T>(&r));
}
template <typename T>
std::vector<int64_t> run_masked(MaskedEntry e, TestArray &a, int dim, TestArray &m) {
    tvkrmd_array_descriptor r{};
    e(&r, a.desc.rank, &a.desc, dim, &m.desc);
    return patterns(take_result<T>(&r));
}

// The unlimited repeat keeps all words on one line, and the colon ends the format before a
// trailing blank. TRANSFER to an INTEGER(4) array turns a REAL*4 result into one word per element
// and a COMPLEX*8 result into two, real part first.
std::string print4(const std::string &expr) { return "  print '(*(I0,:,1X))', transfer(" + expr + ", [0_4])\n"; }
std::string print8(const std::string &expr) { return "  print '(*(I0,:,1X))', transfer(" + expr + ", [0_8])\n"; }

TEST(GfortranAgreement, ReductionsAlongADimension) {
    if (const char *why = tvkrmd::test::gfortran_unavailable()) GTEST_SKIP() << why;
    std::vector<Case> cases;
    std::string decl, init;

    // REAL*4 a4(0:4, -1:5), values near 1 so that products stay in range.
    auto a4v = values4(35, 1, 0.5f, 1.7f);
    // Elements 0, 4, 8 and so on become negative, so the extrema and products see both signs.
    for (size_t i = 0; i < a4v.size(); i += 4) a4v[i] = -a4v[i];
    TestArray a4 = make_array({5, 7}, packed_strides({5, 7}), {0, -1}, a4v.data(), 4);
    decl += "  real(4) :: a4(0:4, -1:5)\n";
    // The data travels as integers and TRANSFER restores the bits, so no decimal conversion can
    // round it. The size 35 must match the number of literals.
    init += "  a4 = reshape(transfer(" + literal_list(patterns(a4v), "_4") + ", 0.0_4, 35), [5, 7])\n";
    // Masks of the three kinds with the same true elements.
    std::vector<int8_t> m1(35);
    std::vector<int16_t> m2(35);
    std::vector<int32_t> m4(35);
    std::string mlist = "[";
    for (int i = 0; i < 35; ++i) {
        // Since i % 5 is the row, the pattern depends on the row alone: (i * 7) % 5 gives 0, 2, 4,
        // 1, 3 for rows 0 to 4, so rows 0, 1 and 3 are on and row 4 is off as well. With DIM=2 the
        // third and fifth results therefore have no true element.
        bool on = (i * 7) % 5 < 3 && i % 5 != 2;  // row 2 of a4 is masked off everywhere
        m1[i] = on, m2[i] = on, m4[i] = on;
        mlist += std::string(i ? ", " : "") + (on ? ".true." : ".false.");
    }
    mlist += "]";
    TestArray k1 = make_array({5, 7}, packed_strides({5, 7}), {0, -1}, m1.data(), 1);
    TestArray k2 = make_array({5, 7}, packed_strides({5, 7}), {0, -1}, m2.data(), 2);
    TestArray k4 = make_array({5, 7}, packed_strides({5, 7}), {0, -1}, m4.data(), 4);
    decl += "  logical(1) :: l1(5, 7)\n  logical(2) :: l2(5, 7)\n  logical(4) :: l4(5, 7)\n";
    // The list is of default logical kind, and the assignments to l1 and l2 convert the kind while
    // keeping the same true elements.
    init += "  l4 = reshape(" + mlist + ", [5, 7]); l1 = l4; l2 = l4\n";
    // DIM=1 gives 7 results and DIM=2 gives 5. With tolerance 0 the sums and products must round
    // as gfortran's do at every step, so the order and precision of the operations count, not just
    // the mathematical value.
    for (int dim : {1, 2}) {
        const std::string d = std::to_string(dim);
        cases.push_back({"sum r4 dim " + d, run<float>(dimsum_r, a4, dim), 0, print4("sum(a4, dim=" + d + ")")});
        cases.push_back({"product r4 dim " + d, run<float>(dimprod_r, a4, dim), 0, print4("product(a4, dim=" + d + ")")});
        cases.push_back({"maxval r4 dim " + d, run<float>(maxv_dim_r, a4, dim), 0, print4("maxval(a4, dim=" + d + ")")});
        cases.push_back({"minval r4 dim " + d, run<float>(minv_dim_r, a4, dim), 0, print4("minval(a4, dim=" + d + ")")});
        cases.push_back({"maxval r4 l1 dim " + d, run_masked<float>(m_l1_maxvd_r, a4, dim, k1), 0,
                         print4("maxval(a4, dim=" + d + ", mask=l1)")});
        cases.push_back({"maxval r4 l2 dim " + d, run_masked<float>(m_l2_maxvd_r, a4, dim, k2), 0,
                         print4("maxval(a4, dim=" + d + ", mask=l2)")});
        cases.push_back({"minval r4 l4 dim " + d, run_masked<float>(m_l_minvd_r, a4, dim, k4), 0,
                         print4("minval(a4, dim=" + d + ", mask=l4)")});
    }
    // The section a4(0:4:2, :) described with its stride.
    TestArray sec = a4;
    // Three rows, 8 bytes apart: every second REAL*4 element. The copied descriptor still points
    // into the storage of a4, whose first element also starts the section, so the base stays as it
    // is and a4 must outlive sec.
    sec.desc.dim[0] = {3, 8, 1};
    cases.push_back({"sum r4 section", run<float>(dimsum_r, sec, 1), 0, print4("sum(a4(0:4:2, :), dim=1)")});
    cases.push_back({"minval r4 section dim 2", run<float>(minv_dim_r, sec, 2), 0, print4("minval(a4(0:4:2, :), dim=2)")});

    // REAL*8 b8(3, 4, 5) along each dimension, masked MAXVAL along 2.
    auto b8v = values8(60, 2);
    TestArray b8 = make_array({3, 4, 5}, packed_strides({3, 4, 5}), {1, 1, 1}, b8v.data(), 8);
    std::vector<int32_t> bm(60);
    std::string bmlist = "[";
    for (int i = 0; i < 60; ++i) {
        // The period of 7 shifts the pattern from lane to lane. With DIM=1, elements 18 to 20 have
        // remainders 4, 5 and 6, so the lane b8(:,3,2) is wholly masked off.
        bm[i] = (i % 7) < 4;
        bmlist += std::string(i ? ", " : "") + (bm[i] ? ".true." : ".false.");
    }
    TestArray bk = make_array({3, 4, 5}, packed_strides({3, 4, 5}), {1, 1, 1}, bm.data(), 4);
    decl += "  real(8) :: b8(3, 4, 5)\n  logical(4) :: bl(3, 4, 5)\n";
    init += "  b8 = reshape(transfer(" + literal_list(patterns(b8v), "_8") + ", 0.0_8, 60), [3, 4, 5])\n";
    init += "  bl = reshape(" + bmlist + "], [3, 4, 5])\n";
    for (int dim : {1, 2, 3}) {
        const std::string d = std::to_string(dim);
        cases.push_back({"sum r8 dim " + d, run<double>(dimsum_d, b8, dim), 0, print8("sum(b8, dim=" + d + ")")});
        cases.push_back({"product r8 dim " + d, run<double>(dimprod_d, b8, dim), 0, print8("product(b8, dim=" + d + ")")});
        cases.push_back({"minval r8 dim " + d, run<double>(minv_dim_d, b8, dim), 0, print8("minval(b8, dim=" + d + ")")});
        cases.push_back({"maxval r8 masked dim " + d, run_masked<double>(m_l_maxvd_d, b8, dim, bk), 0,
                         print8("maxval(b8, dim=" + d + ", mask=bl)")});
    }

    // COMPLEX*8 c8(4, 3): sums bit for bit, products to a tolerance.
    auto c8v = values4(24, 3, 0.6f, 1.4f);
    // The 24 floats are taken in pairs as 12 elements of 8 bytes, real part first.
    TestArray c8 = make_array({4, 3}, packed_strides({4, 3}), {1, 1}, c8v.data(), 8);
    decl += "  complex(4) :: c8(4, 3)\n";
    init += "  c8 = reshape(transfer(" + literal_list(patterns(c8v), "_4") + ", (0.0_4, 0.0_4), 12), [4, 3])\n";
    struct C8 {
        float re, im;
    };
    auto words = [](std::vector<int64_t> v) { return v; };
    for (int dim : {1, 2}) {
        const std::string d = std::to_string(dim);
        tvkrmd_array_descriptor r{};
        dimsum_c(&r, 2, &c8.desc, dim);
        auto s = take_result<C8>(&r);
        std::vector<float> sf;
        // The parts are laid out as separate floats because patterns would turn an 8-byte C8 into
        // a single word, while print4 prints two.
        for (auto &z : s) sf.insert(sf.end(), {z.re, z.im});
        cases.push_back({"sum c8 dim " + d, words(patterns(sf)), 0, print4("sum(c8, dim=" + d + ")")});
        // The sum's temporary was copied and released by take_result above, so r can be used again
        // here.
        dimprod_c(&r, 2, &c8.desc, dim);
        auto p = take_result<C8>(&r);
        std::vector<float> pf;
        for (auto &z : p) pf.insert(pf.end(), {z.re, z.im});
        // 4e-7 is about 3.4 times the REAL*4 epsilon, relative to gfortran's value and applied to
        // the real and imaginary words separately.
        cases.push_back({"product c8 dim " + d, patterns(pf), 4e-7, print4("product(c8, dim=" + d + ")")});
    }

    // A zero extent along DIM: the starting values.
    TestArray z4 = make_array({0, 3}, packed_strides({0, 3}), {1, 1}, nullptr, 4);
    decl += "  real(4) :: z4(0, 3)\n";
    cases.push_back({"sum zero extent", run<float>(dimsum_r, z4, 1), 0, print4("sum(z4, dim=1)")});
    cases.push_back({"product zero extent", run<float>(dimprod_r, z4, 1), 0, print4("product(z4, dim=1)")});
    cases.push_back({"maxval zero extent", run<float>(maxv_dim_r, z4, 1), 0, print4("maxval(z4, dim=1)")});
    cases.push_back({"minval zero extent", run<float>(minv_dim_r, z4, 1), 0, print4("minval(z4, dim=1)")});

    // Fortran wants all declarations before the first executable statement, which is why decl and
    // init are gathered separately.
    std::string program = "program agree\n  implicit none\n" + decl + init;
    for (const auto &c : cases) program += c.fortran;
    program += "end program agree\n";
    tvkrmd::test::TempDir dir;
    tvkrmd::test::write_file(dir.file("agree.f90"), program);
    // The mask lists stand on single lines of several hundred characters, beyond the default limit
    // of 132 columns for free form, so the line length option is needed.
    auto compile = tvkrmd::test::run_program(
        {"/bin/sh", "-c", "gfortran -O0 -ffree-line-length-none -o " + dir.file("agree") + " " + dir.file("agree.f90")});
    ASSERT_EQ(compile.exit_code, 0) << compile.err;
    auto out = tvkrmd::test::run_program({dir.file("agree")});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    std::istringstream lines(out.out);
    for (const auto &c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << c.label;
        std::istringstream words_in(line);
        std::vector<int64_t> theirs;
        for (int64_t w; words_in >> w;) theirs.push_back(w);
        // Stops the test on a difference in length, because the loop below indexes both lists with
        // one counter.
        ASSERT_EQ(theirs.size(), c.ours.size()) << c.label;
        for (size_t i = 0; i < theirs.size(); ++i) {
            if (c.tolerance == 0) {
                EXPECT_EQ(c.ours[i], theirs[i]) << c.label << " element " << i;
                continue;
            }
            // Turns the words back into REAL*4 values. The 1e-30 keeps the bound above zero when
            // gfortran's word is 0; for a word of 2.0 the bound is about 8e-7.
            float a, b;
            int32_t wa = int32_t(c.ours[i]), wb = int32_t(theirs[i]);
            std::memcpy(&a, &wa, 4);
            std::memcpy(&b, &wb, 4);
            EXPECT_NEAR(a, b, c.tolerance * std::fabs(b) + 1e-30) << c.label << " element " << i;
        }
    }
}

}  // namespace
