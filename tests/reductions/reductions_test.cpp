// SUM, PRODUCT, MAXVAL and MINVAL along a dimension: every entry against the
// plain reduction over layouts with strides, reversed and transposed
// dimensions, lower bounds other than 1, zero extents and every mask kind;
// the result temporary; infinities; the errors with their numbers and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "portlib/vm.hpp"
#include "reduction_support.hpp"
#include "support/child_process.hpp"

namespace {

using tvkrmd::test::make_array;
using tvkrmd::test::packed_strides;
using tvkrmd::test::reference;
using tvkrmd::test::take_result;
using tvkrmd::test::TestArray;

// Two adjacent floats, the layout of a COMPLEX*8 element, so arrays of C8 can be copied to and
// from descriptor storage bytewise.
struct C8 {
    float re, im;
};
struct C16 {
    double re, im;
};

// Gives results a comparable bit image, so that -0.0 differs from 0.0 and equal NaN patterns
// match. Up to 8 bytes this is the exact pattern. For C16 the second half is multiplied by an odd
// constant before the halves are mixed: a plain exclusive or would give 0 for both {1, 1} and {2,
// 2}. T may be at most 16 bytes.
template <typename T>
uint64_t bits_of(const T &x) {
    uint64_t lo = 0, hi = 0;
    std::memcpy(&lo, &x, sizeof x < 8 ? sizeof x : 8);
    if (sizeof x > 8) std::memcpy(&hi, reinterpret_cast<const char *>(&x) + 8, sizeof x - 8);
    return lo ^ (hi * 0x9E3779B97F4A7C15ull);
}

// A layout of a test array: extents, strides in elements, lower bounds.
struct Layout {
    const char *name;
    // The three lists must have equal length, which is the rank. Strides may be negative.
    std::vector<int32_t> extents, strides, lower;
};

// The shapes run through every DIM in the checks below. make_array fills the gaps between elements
// with 0xA5 bytes, so an entry that steps wrongly picks up values that are not in the data.
std::vector<Layout> layouts() {
    std::vector<Layout> l;
    l.push_back({"2x3", {2, 3}, packed_strides({2, 3}), {1, 1}});
    l.push_back({"7 (rank 1)", {7}, {1}, {1}});
    l.push_back({"5x7 bounds 0:4,-1:5", {5, 7}, packed_strides({5, 7}), {0, -1}});
    // The strides are 2 and 12, so the gaps lie along the first dimension.
    l.push_back({"6x5 every other", {6, 5}, packed_strides({6, 5}, 2), {1, 1}});
    // Element (i, j), counted from 0, lies at 6i + j, so the second dimension is the contiguous
    // one.
    l.push_back({"4x6 transposed", {4, 6}, {6, 1}, {1, 1}});
    // With stride -1 the base points at the fifth stored element and the first dimension walks
    // back from there.
    l.push_back({"5x4 first reversed", {5, 4}, {-1, 5}, {1, 1}});
    l.push_back({"3x4x5", {3, 4, 5}, packed_strides({3, 4, 5}), {1, 2, 3}});
    // The steps 1, 3, 6 and 18 nest without overlap: 3 elements, 2 groups of 3, 3 groups of 6, 2
    // groups of 18, together 36 distinct places, with the second dimension running backwards.
    l.push_back({"2x3x2x3 mixed", {2, 3, 2, 3}, {18, -1, 3, 6}, {1, 1, 1, 1}});
    // Nine elements leave one over when taken 2, 4 or 8 at a time.
    l.push_back({"9x2 lanes with a tail", {9, 2}, packed_strides({9, 2}), {1, 1}});
    // In the layouts with a zero extent, DIM along the empty dimension gives starting values (four
    // of them here), and any other DIM gives a result without elements.
    l.push_back({"0x4", {0, 4}, packed_strides({0, 4}), {1, 1}});
    l.push_back({"4x0", {4, 0}, packed_strides({4, 0}), {1, 1}});
    l.push_back({"3x0x2", {3, 0, 2}, packed_strides({3, 0, 2}), {1, 1, 1}});
    return l;
}

int64_t element_count(const Layout &l) {
    int64_t n = 1;
    for (int32_t e : l.extents) n *= e;
    return n;
}

// The element type appears only in the return type, so callers must name it. The specializations
// below supply the four types used, and the default for `small` is given here alone.
template <typename T>
std::vector<T> random_values(size_t n, uint32_t seed, bool small = false);
template <>
std::vector<float> random_values(size_t n, uint32_t seed, bool small) {
    std::mt19937 g(seed);
    // With `small` a real product over the longest lane, nine elements, stays below 1.5^9, about
    // 38.4.
    std::uniform_real_distribution<float> u(small ? 0.5f : -100.0f, small ? 1.5f : 100.0f);
    std::vector<float> v(n);
    for (auto &x : v) x = u(g);
    return v;
}
template <>
std::vector<double> random_values(size_t n, uint32_t seed, bool small) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(small ? 0.5 : -100.0, small ? 1.5 : 100.0);
    std::vector<double> v(n);
    for (auto &x : v) x = u(g);
    return v;
}
template <>
std::vector<C8> random_values(size_t n, uint32_t seed, bool small) {
    // Draws twice as many floats and pairs them: element 1 takes numbers 2 and 3.
    auto f = random_values<float>(2 * n, seed, small);
    std::vector<C8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = {f[2 * i], f[2 * i + 1]};
    return v;
}
template <>
std::vector<C16> random_values(size_t n, uint32_t seed, bool small) {
    auto f = random_values<double>(2 * n, seed, small);
    std::vector<C16> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = {f[2 * i], f[2 * i + 1]};
    return v;
}

// The operations of the plain reduction, as the entries define them.
float sum(float r, float x) { return r + x; }
// The overloads share one name. check_entry<T> takes a T (*)(T, T), and that type selects the
// right one when plain `sum` or `prod` is passed.
double sum(double r, double x) { return r + x; }
C8 sum(C8 r, C8 x) { return {r.re + x.re, r.im + x.im}; }
C16 sum(C16 r, C16 x) { return {r.re + x.re, r.im + x.im}; }
float prod(float r, float x) { return r * x; }
double prod(double r, double x) { return r * x; }
// Works in double and rounds to float once per part and step, so intermediate rounding differs
// from pure float arithmetic. {1, 2} times {3, 4} gives {3 - 8, 4 + 6} = {-5, 10}.
C8 prod(C8 r, C8 x) {
    double a = r.re, b = r.im, c = x.re, d = x.im;
    return {float(a * c - b * d), float(a * d + b * c)};
}
C16 prod(C16 r, C16 x) { return {r.re * x.re - r.im * x.im, r.re * x.im + r.im * x.re}; }

using Entry = void (*)(tvkrmd_array_descriptor *, int32_t, const tvkrmd_array_descriptor *, int32_t);
using MaskedEntry = void (*)(tvkrmd_array_descriptor *, int32_t, const tvkrmd_array_descriptor *, int32_t,
                             const tvkrmd_array_descriptor *);

// Runs one unmasked entry over every layout and DIM, checks the descriptor of the temporary first
// and then its elements bit by bit. `init` and `combine` define the expected reduction, and
// `finish`, when given, is applied to the expected values before the comparison.
template <typename T>
void check_entry(const char *name, Entry entry, T init, T (*combine)(T, T), bool small,
                 std::vector<T> (*finish)(std::vector<T>) = nullptr) {
    for (const Layout &l : layouts())
        for (int dim = 1; dim <= int(l.extents.size()); ++dim) {
            SCOPED_TRACE(std::string(name) + " " + l.name + " DIM=" + std::to_string(dim));
            auto values = random_values<T>(size_t(element_count(l)), uint32_t(dim * 131 + l.extents.size()), small);
            TestArray a = make_array(l.extents, l.strides, l.lower, values.data(), sizeof(T));
            tvkrmd_array_descriptor result{};
            entry(&result, int32_t(l.extents.size()), &a.desc, dim);
            // The rank must be right before going on, because take_result derives the element
            // count from it. A rank 1 argument gives rank 0, which counts as one element.
            ASSERT_EQ(result.rank, int32_t(l.extents.size()) - 1);
            EXPECT_EQ(result.code, TVKRMD_RESULT_TEMPORARY_CODE);
            EXPECT_EQ(result.element_length, 0);
            // The result must be packed in column-major order, with k counting its dimensions
            // while d skips DIM. For 3x4x5 doubles and DIM=2 the extents are 3 and 5 and the
            // strides 8 and 24 bytes. After a zero extent the expected stride is 0, as for 3x0x2
            // with DIM=1.
            int32_t contiguous = int32_t(sizeof(T));
            for (int d = 0, k = 0; d < int(l.extents.size()); ++d) {
                if (d == dim - 1) continue;
                EXPECT_EQ(result.dim[k].extent, l.extents[size_t(d)]);
                EXPECT_EQ(result.dim[k].stride, contiguous);
                contiguous *= l.extents[size_t(d)];
                ++k;
            }
            // The plain reduction combines in array element order. Since the bits are compared, an
            // entry that adds or multiplies in another order can fail through rounding alone.
            auto expected = reference<T>(a.desc, dim, init, combine);
            if (finish != nullptr) expected = finish(expected);
            auto got = take_result<T>(&result);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(bits_of(got[i]), bits_of(expected[i])) << i;
        }
}

// The starting values are also the expected results along an empty dimension: 0 for sums, 1 for
// products, and {1, 0} for complex products.
TEST(Reductions, SumsAndProductsAgreeWithThePlainReduction) {
    check_entry<float>("dimsum_r", dimsum_r, 0.0f, sum, false);
    check_entry<double>("dimsum_d", dimsum_d, 0.0, sum, false);
    check_entry<C8>("dimsum_c", dimsum_c, C8{0, 0}, sum, false);
    check_entry<C16>("dimsum_dc", dimsum_dc, C16{0, 0}, sum, false);
    check_entry<float>("dimprod_r", dimprod_r, 1.0f, prod, true);
    check_entry<double>("dimprod_d", dimprod_d, 1.0, prod, true);
    check_entry<C8>("dimprod_c", dimprod_c, C8{1, 0}, prod, true);
    check_entry<C16>("dimprod_dc", dimprod_dc, C16{1, 0}, prod, true);
}

// MAXVAL and MINVAL as defined: the greatest (least) considered element
// that is not a NaN, the first of equal ones; -HUGE (+HUGE) when there is none.
template <typename T, bool Max>
T extremum(T r, T x) {
    // NaN serves as the mark for "nothing taken yet". A NaN element is skipped, and the first
    // other element replaces the mark whatever its value: NaN, -3, -1 gives -3 and then -1 for the
    // maximum. Starting from -HUGE instead would lose a lane of -Infinity. The strict comparison
    // keeps the earlier of two equal values, which shows in the bits for zeros of opposite sign.
    if (x != x) return r;
    if (r != r) return x;
    return (Max ? x > r : x < r) ? x : r;
}
template <typename T, bool Max>
std::vector<T> settle(std::vector<T> r) {
    // extremum does not take a NaN element, so a NaN still present here means that no element was
    // considered. The negated max() is used because min() is the smallest positive normal number.
    for (auto &x : r)
        if (x != x) x = Max ? -std::numeric_limits<T>::max() : std::numeric_limits<T>::max();
    return r;
}

// A mask of LOGICAL*n with true elements from a pattern (any nonzero value
// is true), in its own layout: packed, every third element.
template <typename M>
TestArray make_mask(const Layout &l, uint32_t seed) {
    std::vector<M> m(size_t(element_count(l)));
    std::mt19937 g(seed);
    // About one element in three is false, and the true ones are 1 or -1, so an entry that tests
    // for one particular true value fails.
    for (auto &x : m) x = (g() % 3 == 0) ? M(0) : M(g() % 2 ? 1 : -1);
    // The mask has strides of its own, 3 and 6 for the 2x3 layout against 1 and 2 in the array, so
    // an entry must step the two separately. The gap bytes are nonzero and would read as true.
    return make_array(l.extents, packed_strides(l.extents, 3), l.lower, m.data(), sizeof(M));
}

// Compares a masked entry with the plain reduction for every layout and DIM, once with the mask
// and once with a null mask, which considers all elements. The shape of the temporary is left to
// check_entry.
template <typename T, bool Max, typename M>
void check_masked(const char *name, MaskedEntry entry) {
    for (const Layout &l : layouts())
        for (int dim = 1; dim <= int(l.extents.size()); ++dim) {
            SCOPED_TRACE(std::string(name) + " " + l.name + " DIM=" + std::to_string(dim));
            auto values = random_values<T>(size_t(element_count(l)), uint32_t(dim * 17 + 3), false);
            for (auto &v : values) v = -std::fabs(v);  // all negative: -HUGE must not win
            TestArray a = make_array(l.extents, l.strides, l.lower, values.data(), sizeof(T));
            TestArray mask = make_mask<M>(l, uint32_t(dim));
            // The plain reduction starts from NaN, and settle then turns what is left of it into
            // the HUGE value.
            const T nan = std::numeric_limits<T>::quiet_NaN();
            for (bool with_mask : {true, false}) {
                tvkrmd_array_descriptor result{};
                entry(&result, int32_t(l.extents.size()), &a.desc, dim, with_mask ? &mask.desc : nullptr);
                auto expected = settle<T, Max>(
                    reference<T>(a.desc, dim, nan, extremum<T, Max>, with_mask ? &mask.desc : nullptr));
                auto got = take_result<T>(&result);
                ASSERT_EQ(got.size(), expected.size());
                for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(bits_of(got[i]), bits_of(expected[i])) << i;
            }
        }
}

TEST(Reductions, MaxvalAndMinvalWithEveryMaskKind) {
    // M must match the mask width the entry reads: 4 bytes for m_l_, 1 for m_l1_ and 2 for m_l2_.
    // The compiler cannot check this, since all masks arrive as descriptors.
    check_masked<float, true, int32_t>("m_l_maxvd_r", m_l_maxvd_r);
    check_masked<float, true, int8_t>("m_l1_maxvd_r", m_l1_maxvd_r);
    check_masked<float, true, int16_t>("m_l2_maxvd_r", m_l2_maxvd_r);
    check_masked<float, false, int32_t>("m_l_minvd_r", m_l_minvd_r);
    check_masked<float, false, int8_t>("m_l1_minvd_r", m_l1_minvd_r);
    check_masked<float, false, int16_t>("m_l2_minvd_r", m_l2_minvd_r);
    check_masked<double, true, int32_t>("m_l_maxvd_d", m_l_maxvd_d);
    check_masked<double, true, int8_t>("m_l1_maxvd_d", m_l1_maxvd_d);
    check_masked<double, true, int16_t>("m_l2_maxvd_d", m_l2_maxvd_d);
    check_masked<double, false, int32_t>("m_l_minvd_d", m_l_minvd_d);
    check_masked<double, false, int8_t>("m_l1_minvd_d", m_l1_minvd_d);
    check_masked<double, false, int16_t>("m_l2_minvd_d", m_l2_minvd_d);
    // The entries without a mask argument go through check_entry, with the same NaN start and with
    // settle as the finishing step.
    const double nan = std::nan("");
    check_entry<float>("maxv_dim_r", maxv_dim_r, float(nan), extremum<float, true>, false, settle<float, true>);
    check_entry<float>("minv_dim_r", minv_dim_r, float(nan), extremum<float, false>, false, settle<float, false>);
    check_entry<double>("maxv_dim_d", maxv_dim_d, nan, extremum<double, true>, false, settle<double, true>);
    check_entry<double>("minv_dim_d", minv_dim_d, nan, extremum<double, false>, false, settle<double, false>);
}

TEST(Reductions, ThreeMaskKindsWithTheSameTrueElementsAgree) {
    const Layout l{"4x5", {4, 5}, packed_strides({4, 5}), {1, 1}};
    auto values = random_values<double>(20, 7, false);
    TestArray a = make_array(l.extents, l.strides, l.lower, values.data(), 8);
    std::vector<int8_t> m1(20);
    std::vector<int16_t> m2(20);
    std::vector<int32_t> m4(20);
    // Every third element, from 0 on, is false. The -1 is sign-extended on widening, so all bytes
    // of a true element are set in each kind. m1[i] must be assigned first because the other two
    // copy it.
    for (int i = 0; i < 20; ++i) m1[i] = int8_t(i % 3 ? -1 : 0), m2[i] = int16_t(m1[i]), m4[i] = m1[i];
    TestArray k1 = make_array(l.extents, l.strides, l.lower, m1.data(), 1);
    TestArray k2 = make_array(l.extents, l.strides, l.lower, m2.data(), 2);
    TestArray k4 = make_array(l.extents, l.strides, l.lower, m4.data(), 4);
    tvkrmd_array_descriptor r1{}, r2{}, r4{};
    m_l1_maxvd_d(&r1, 2, &a.desc, 2, &k1.desc);
    m_l2_maxvd_d(&r2, 2, &a.desc, 2, &k2.desc);
    m_l_maxvd_d(&r4, 2, &a.desc, 2, &k4.desc);
    auto v1 = take_result<double>(&r1), v2 = take_result<double>(&r2), v4 = take_result<double>(&r4);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(v1, v4);
}

// Columns of one kind each: the values and the MAXVAL and MINVAL along DIM = 1.
TEST(Reductions, InfinitiesNansAndEmptyColumns) {
    // Each case is a single column of three, so DIM=1 gives one result for the maximum and one for
    // the minimum. The expected values tell a true infinity, which must be returned, from a column
    // with nothing to consider, which yields the HUGE value.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf(""),
                huge = std::numeric_limits<float>::max();
    const struct {
        const char *what;
        float col[3];
        int32_t mask[3];
        float max, min;
    } cases[] = {
        {"all -Infinity", {-inf, -inf, -inf}, {1, 1, 1}, -inf, -inf},
        {"all +Infinity", {inf, inf, inf}, {1, 1, 1}, inf, inf},
        {"all NaN", {nan, nan, nan}, {1, 1, 1}, -huge, huge},
        {"NaN and -Infinity", {nan, -inf, nan}, {1, 1, 1}, -inf, -inf},
        {"masked off", {1, 2, 3}, {0, 0, 0}, -huge, huge},
        {"-Infinity masked off", {-inf, 5, inf}, {1, 0, 0}, -inf, -inf},
        {"-HUGE itself", {-huge, -huge, -huge}, {1, 1, 1}, -huge, -huge},
        {"all negative", {-3, -1, -2}, {1, 1, 1}, -1, -3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestArray a = make_array({3, 1}, {1, 3}, {1, 1}, c.col, 4);
        TestArray m = make_array({3, 1}, {1, 3}, {1, 1}, c.mask, 4);
        tvkrmd_array_descriptor rmax{}, rmin{};
        m_l_maxvd_r(&rmax, 2, &a.desc, 1, &m.desc);
        m_l_minvd_r(&rmin, 2, &a.desc, 1, &m.desc);
        EXPECT_EQ(bits_of(take_result<float>(&rmax)[0]), bits_of(c.max));
        EXPECT_EQ(bits_of(take_result<float>(&rmin)[0]), bits_of(c.min));
    }
    // Along an empty DIM: the starting values.
    TestArray e = make_array({0, 3}, {1, 1}, {1, 1}, nullptr, 8);
    // The 0x3 array has no elements, yet reducing along its first dimension leaves three results,
    // each at the starting value.
    tvkrmd_array_descriptor s{}, p{}, mx{};
    dimsum_d(&s, 2, &e.desc, 1);
    dimprod_d(&p, 2, &e.desc, 1);
    maxv_dim_d(&mx, 2, &e.desc, 1);
    EXPECT_EQ(take_result<double>(&s), std::vector<double>(3, 0.0));
    EXPECT_EQ(take_result<double>(&p), std::vector<double>(3, 1.0));
    EXPECT_EQ(take_result<double>(&mx), std::vector<double>(3, -std::numeric_limits<double>::max()));
}

// ----------------------------------------------------------------- errors

tvkrmd::test::ChildOptions clean_env() {
    // The error text is compared exactly, so the child runs without these variables and does not
    // inherit them from the environment of the test run.
    tvkrmd::test::ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

TEST(Reductions, ErrorsHaveTheirNumbersAndTexts) {
    // The calls below are lambdas without captures, so the arrays they use must be static.
    static float data[6] = {1, 2, 3, 4, 5, 6};
    static int32_t mask_data[6] = {1, 1, 1, 1, 1, 1};
    static TestArray a = make_array({2, 3}, {1, 2}, {1, 1}, data, 4);
    static TestArray m = make_array({3, 2}, {1, 3}, {1, 1}, mask_data, 4);
    // A valid argument whose result cannot be allocated: 2^16 x 2^16 x 2
    // REAL*4 along DIM = 3 would need 16 GiB (the storage is never touched).
    static tvkrmd_array_descriptor huge = [] {
        // The descriptor borrows the base of `a` and describes far more than is stored there. The
        // result would have 2^32 elements, a count that wraps to 0 in 32 bits, so the size has to
        // be worked out more widely for the failure to be noticed.
        tvkrmd_array_descriptor d = a.desc;
        d.rank = 3;
        d.dim[0] = {65536, 4, 1};
        d.dim[1] = {65536, 4 * 65536, 1};
        d.dim[2] = {2, 0, 1};
        return d;
    }();
    const struct {
        const char *what;
        // Runs in the child process, so the allocation failure requested by vm_fail_next is set
        // there and does not carry over to later cases.
        std::function<void()> call;
        int number;
        std::string text;
    } cases[] = {
        {"SUM low", [] { tvkrmd_array_descriptor r{}; dimsum_r(&r, 2, &a.desc, 0); }, 697,
         "Out of range: DIM argument to SUM has value 0"},
        {"SUM rank", [] { tvkrmd_array_descriptor r{}; dimsum_r(&r, 2, &a.desc, 3); }, 694,
         "Out of range: DIM argument to SUM has value 3 with ARRAY of rank 2"},
        {"PRODUCT low", [] { tvkrmd_array_descriptor r{}; dimprod_c(&r, 2, &a.desc, -1); }, 692,
         "Out of range: DIM argument to PRODUCT has value -1"},
        {"PRODUCT rank", [] { tvkrmd_array_descriptor r{}; dimprod_d(&r, 2, &a.desc, 3); }, 693,
         "Out of range: DIM argument to PRODUCT has value 3 with ARRAY of rank 2"},
        {"MAXVAL low", [] { tvkrmd_array_descriptor r{}; maxv_dim_r(&r, 2, &a.desc, 0); }, 716,
         "Out of range: DIM argument to MAXVAL has value 0"},
        {"MAXVAL rank", [] { tvkrmd_array_descriptor r{}; m_l_maxvd_r(&r, 2, &a.desc, 5, nullptr); }, 717,
         "Out of range: DIM argument to MAXVAL has value 5 with ARRAY of rank 2"},
        {"MINVAL low", [] { tvkrmd_array_descriptor r{}; m_l1_minvd_d(&r, 2, &a.desc, 0, nullptr); }, 730,
         "Out of range: DIM argument to MINVAL has value 0"},
        {"MINVAL rank", [] { tvkrmd_array_descriptor r{}; minv_dim_d(&r, 2, &a.desc, 3); }, 731,
         "Out of range: DIM argument to MINVAL has value 3 with ARRAY of rank 2"},
        {"shape", [] { tvkrmd_array_descriptor r{}; m_l_maxvd_r(&r, 2, &a.desc, 1, &m.desc); }, 747,
         "Shape mismatch: Dimension 1 extents are 2 and 3"},
        {"result too large", [] { tvkrmd_array_descriptor r{}; dimsum_r(&r, 3, &huge, 3); }, 718,
         "Cannot allocate array temporary - out of memory"},
        {"no storage", [] { tvkrmd::rtl::vm_fail_next(1); tvkrmd_array_descriptor r{}; dimsum_r(&r, 2, &a.desc, 1); },
         718, "Cannot allocate array temporary - out of memory"},
    };
    // A severe error ends the process, hence one child per case. The word "returned" reaches the
    // output only if the call comes back, so empty output shows that it did not. The exit code
    // keeps the low 8 bits of the number: 697 becomes 185.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = tvkrmd::test::run_in_child([&] { c.call(); std::fputs("returned", stdout); }, clean_env());
        EXPECT_EQ(r.err, "forrtl: severe (" + std::to_string(c.number) + "): " + c.text + "\r\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, c.number & 0xFF);
    }
}

}  // namespace
