// SUM, MAXVAL and PRODUCT along DIM = 1 and DIM = 2 of a 4000 x 4000 REAL*8
// array, and MAXVAL masked by a LOGICAL*4 array along DIM = 1: the library's
// entries, called through the shared library as compiled code calls them,
// against a plain C++ loop over the same memory. Best of five. Prints one
// line per workload: name, seconds of the entry, seconds of the loop.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "tvkrmd/alloc.h"
#include "tvkrmd/reductions.h"

namespace {

constexpr int kN = 4000;
std::vector<double> g_a(size_t(kN) * kN);
std::vector<int32_t> g_mask(size_t(kN) * kN);
volatile double g_sink;

void fill() {
    for (size_t j = 0; j < size_t(kN); ++j)
        for (size_t i = 0; i < size_t(kN); ++i) {
            // Near 1 so that products stay finite; varied so that MAXVAL replaces often.
            g_a[j * kN + i] = 1.0 + double((i * 7919 + j * 104729) % 1000) * 1e-7;
            g_mask[j * kN + i] = ((i + j) % 3) != 0;
        }
}

tvkrmd_array_descriptor describe(void *base, int32_t size) {
    tvkrmd_array_descriptor d{};
    d.base = base;
    d.element_length = size;
    d.rank = 2;
    d.dim[0] = {kN, size, 1};
    d.dim[1] = {kN, size * kN, 1};
    d.offset = -size - size * kN;
    return d;
}

template <typename Body>
double best_of_five(Body body) {
    double best = 1e30;
    for (int rep = 0; rep < 5; ++rep) {
        auto start = std::chrono::steady_clock::now();
        body();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    return best;
}

using Entry = void (*)(tvkrmd_array_descriptor *, int32_t, const tvkrmd_array_descriptor *, int32_t);

double time_entry(Entry entry, int dim) {
    const tvkrmd_array_descriptor a = describe(g_a.data(), 8);
    return best_of_five([&] {
        tvkrmd_array_descriptor r{};
        entry(&r, 2, &a, dim);
        g_sink = static_cast<double *>(r.base)[kN / 2];
        for_deallocate(r.base);
    });
}

double time_masked_entry() {
    const tvkrmd_array_descriptor a = describe(g_a.data(), 8), m = describe(g_mask.data(), 4);
    return best_of_five([&] {
        tvkrmd_array_descriptor r{};
        m_l_maxvd_d(&r, 2, &a, 1, &m);
        g_sink = static_cast<double *>(r.base)[kN / 2];
        for_deallocate(r.base);
    });
}

// The plain loops: one column at a time along DIM = 1, the row of results
// updated per column along DIM = 2, a fresh result each time.
enum class Op { Sum, Max, Product };

double combine(Op op, double r, double x) {
    switch (op) {
        case Op::Sum: return r + x;
        case Op::Product: return r * x;
        case Op::Max: return x > r ? x : r;
    }
    return r;
}
double start_of(Op op) {
    return op == Op::Sum ? 0.0 : op == Op::Product ? 1.0 : -std::numeric_limits<double>::max();
}

template <Op O>
double time_loop(int dim, bool masked = false) {
    return best_of_five([&] {
        std::vector<double> r(kN, start_of(O));
        const double *a = g_a.data();
        const int32_t *m = g_mask.data();
        if (dim == 1) {
            for (size_t j = 0; j < size_t(kN); ++j) {
                double acc = start_of(O);
                for (size_t i = 0; i < size_t(kN); ++i)
                    if (!masked || m[j * kN + i]) acc = combine(O, acc, a[j * kN + i]);
                r[j] = acc;
            }
        } else {
            for (size_t j = 0; j < size_t(kN); ++j)
                for (size_t i = 0; i < size_t(kN); ++i) r[i] = combine(O, r[i], a[j * kN + i]);
        }
        g_sink = r[kN / 2];
    });
}

}  // namespace

int main() {
    fill();
    std::printf("sum_dim1 %.4f %.4f\n", time_entry(dimsum_d, 1), time_loop<Op::Sum>(1));
    std::printf("sum_dim2 %.4f %.4f\n", time_entry(dimsum_d, 2), time_loop<Op::Sum>(2));
    std::printf("maxval_dim1 %.4f %.4f\n", time_entry(maxv_dim_d, 1), time_loop<Op::Max>(1));
    std::printf("maxval_dim2 %.4f %.4f\n", time_entry(maxv_dim_d, 2), time_loop<Op::Max>(2));
    std::printf("product_dim1 %.4f %.4f\n", time_entry(dimprod_d, 1), time_loop<Op::Product>(1));
    std::printf("product_dim2 %.4f %.4f\n", time_entry(dimprod_d, 2), time_loop<Op::Product>(2));
    std::printf("masked_maxval_dim1 %.4f %.4f\n", time_masked_entry(), time_loop<Op::Max>(1, true));
    return 0;
}
