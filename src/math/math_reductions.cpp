// SUM, PRODUCT, MAXVAL and MINVAL along a dimension (tvkrmd/reductions.h).
//
// Every result element combines the elements of its line along DIM in
// array element order, whatever loop order reaches them, so the results do
// not depend on the strides. Two loop orders are used: along DIM = 1 each
// line is folded on its own, four neighbouring lines at a time so that
// their dependency chains overlap; along a later DIM the whole line of
// results is updated once per step along DIM, the first dimension
// innermost, which walks the argument in memory order.
//
// MAXVAL and MINVAL start from the infinity of their direction and replace
// the result with a greater (smaller) element, so equal elements and NaNs
// leave it unchanged. A result still at that infinity afterwards is -HUGE
// (+HUGE) unless its line held the infinity itself among its considered
// elements: an empty line, a line masked off and a line of NaNs give HUGE,
// a line of -Infinity gives -Infinity.
#include <cstring>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "forrtl/diags.hpp"
#include "math/math_record.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/errors.h"
#include "tvkrmd/math.h"
#include "tvkrmd/reductions.h"

namespace tvkrmd::math {
namespace {

// ------------------------------------------------------------ operations

struct C8 {
    float re, im;
};
struct C16 {
    double re, im;
};

// REAL*4 and COMPLEX*8 combine in double and round to single after every
// element; for a sum of two singles that is the single-precision sum itself
// (double holds it exactly before the one rounding).
struct Sum {
    template <class T> static T init() { return T{}; }
    static float combine(float r, float x) { return float(double(r) + double(x)); }
    static double combine(double r, double x) { return r + x; }
    static C8 combine(C8 r, C8 x) { return {combine(r.re, x.re), combine(r.im, x.im)}; }
    static C16 combine(C16 r, C16 x) { return {r.re + x.re, r.im + x.im}; }
};

struct Product {
    template <class T> static T init() {
        if constexpr (std::is_same_v<T, C8> || std::is_same_v<T, C16>) return T{1, 0};
        else return T(1);
    }
    static float combine(float r, float x) { return float(double(r) * double(x)); }
    static double combine(double r, double x) { return r * x; }
    static C8 combine(C8 r, C8 x) {
        const double a = r.re, b = r.im, c = x.re, d = x.im;
        return {float(a * c - b * d), float(a * d + b * c)};
    }
    static C16 combine(C16 r, C16 x) { return {r.re * x.re - r.im * x.im, r.re * x.im + r.im * x.re}; }
};

struct Max {
    static constexpr bool kExtremum = true;
    template <class T> static T init() { return -std::numeric_limits<T>::infinity(); }
    template <class T> static T empty() { return -std::numeric_limits<T>::max(); }
    template <class T> static T combine(T r, T x) { return x > r ? x : r; }
    template <class T> static bool better(T x, T r) { return x > r; }
};
struct Min {
    static constexpr bool kExtremum = true;
    template <class T> static T init() { return std::numeric_limits<T>::infinity(); }
    template <class T> static T empty() { return std::numeric_limits<T>::max(); }
    template <class T> static T combine(T r, T x) { return x < r ? x : r; }
    template <class T> static bool better(T x, T r) { return x < r; }
};

template <class Op>
concept Extremum = Op::kExtremum;

// ----------------------------------------------------------------- masks

struct NoMask {};

template <class M>
inline bool considered(const char *m) {
    if constexpr (std::is_same_v<M, NoMask>) {
        (void)m;
        return true;
    } else {
        M v;
        std::memcpy(&v, m, sizeof v);
        return v != 0;
    }
}

template <class T>
inline T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// ------------------------------------------------------------------ plan

struct Axis {
    int64_t extent;
    ptrdiff_t step;       // bytes along the argument
    ptrdiff_t mask_step;  // bytes along the mask
    int64_t result_step;  // elements along the result
};

struct Plan {
    int others;  // dimensions other than DIM, in order
    Axis other[TVKRMD_MAX_RANK - 1];
    Axis along;
    int before;  // how many of the others precede DIM
    const char *array;
    const char *mask;  // null: no mask
    int64_t count;     // result elements
};

// Counts through the axes [first, last) of a plan, lowest fastest, moving
// the argument, mask and result positions along.
struct Odometer {
    const Axis *axes;
    int first, last;
    int64_t index[TVKRMD_MAX_RANK - 1] = {};
    const char *a;
    const char *m;
    int64_t r;

    bool next() {
        for (int k = first; k < last; ++k) {
            const Axis &x = axes[k];
            if (++index[k] < x.extent) {
                a += x.step;
                m += x.mask_step;
                r += x.result_step;
                return true;
            }
            index[k] = 0;
            a -= x.step * (x.extent - 1);
            m -= x.mask_step * (x.extent - 1);
            r -= x.result_step * (x.extent - 1);
        }
        return false;
    }
};

// Folds `lanes` lines that start `lane_step` bytes apart.
template <class Op, class T, class M, int Lanes>
inline void fold_lines(const Plan &p, const char *a, const char *m, ptrdiff_t lane_step, ptrdiff_t lane_mask_step,
                       T *r) {
    T acc[Lanes];
    for (int j = 0; j < Lanes; ++j) acc[j] = r[j];
    const ptrdiff_t s = p.along.step, ms = p.along.mask_step;
    for (int64_t k = 0; k < p.along.extent; ++k, a += s, m += ms)
        for (int j = 0; j < Lanes; ++j) {
            if (!considered<M>(m + j * lane_mask_step)) continue;
            const T x = load<T>(a + j * lane_step);
            // A new extremum is rare, so a predicted branch keeps the running
            // value off the critical path that a max instruction would put it on.
            if constexpr (Extremum<Op>) {
                if (Op::better(x, acc[j])) acc[j] = x;
            } else {
                acc[j] = Op::combine(acc[j], x);
            }
        }
    for (int j = 0; j < Lanes; ++j) r[j] = acc[j];
}

// DIM = 1: every result element is one line; the first other axis (whose
// result elements are adjacent) is taken four lines at a time.
template <class Op, class T, class M>
void reduce_by_lines(const Plan &p, T *result) {
    const Axis lane = p.others > 0 ? p.other[0] : Axis{1, 0, 0, 1};
    Odometer o{p.other, 1, p.others, {}, p.array, p.mask, 0};
    do {
        int64_t j = 0;
        // Masked lines fold one at a time: their branches already keep the
        // running value off the critical path, and more streams (argument
        // and mask per lane) outrun the hardware's prefetching.
        constexpr int kLanes = std::is_same_v<M, NoMask> ? 4 : 1;
        for (; j + kLanes <= lane.extent; j += kLanes)
            fold_lines<Op, T, M, kLanes>(p, o.a + j * lane.step, o.m + j * lane.mask_step, lane.step, lane.mask_step,
                                    result + o.r + j);
        for (; j < lane.extent; ++j)
            fold_lines<Op, T, M, 1>(p, o.a + j * lane.step, o.m + j * lane.mask_step, 0, 0, result + o.r + j);
    } while (o.next());
}

// One step along DIM for a row of results along the first axis.
template <class Op, class T, class M>
inline void update_row(T *__restrict r, const char *a, const char *m, const Axis &x) {
    if (std::is_same_v<M, NoMask> && x.step == ptrdiff_t(sizeof(T))) {
        for (int64_t i = 0; i < x.extent; ++i) r[i] = Op::combine(r[i], load<T>(a + i * ptrdiff_t(sizeof(T))));
        return;
    }
    for (int64_t i = 0; i < x.extent; ++i, a += x.step, m += x.mask_step)
        if (considered<M>(m)) r[i] = Op::combine(r[i], load<T>(a));
}

// DIM > 1: for each position of the axes after DIM, every step along DIM
// updates all results of the axes before it.
template <class Op, class T, class M>
void reduce_by_rows(const Plan &p, T *result) {
    Odometer outer{p.other, p.before, p.others, {}, p.array, p.mask, 0};
    do {
        const char *a = outer.a;
        const char *m = outer.m;
        for (int64_t k = 0; k < p.along.extent; ++k, a += p.along.step, m += p.along.mask_step) {
            Odometer inner{p.other, 1, p.before, {}, a, m, outer.r};
            do update_row<Op, T, M>(result + inner.r, inner.a, inner.m, p.other[0]);
            while (inner.next());
        }
    } while (outer.next());
}

// The results of MAXVAL and MINVAL left at the starting infinity: HUGE unless
// the infinity itself was among the line's considered elements.
template <class Op, class T, class M>
void settle_empty_lines(const Plan &p, T *result) {
    const T start = Op::template init<T>();
    Odometer o{p.other, 0, p.others, {}, p.array, p.mask, 0};
    do {
        if (!(result[o.r] == start)) continue;
        bool held = false;
        const char *a = o.a;
        const char *m = o.m;
        for (int64_t k = 0; k < p.along.extent && !held; ++k, a += p.along.step, m += p.along.mask_step)
            held = considered<M>(m) && load<T>(a) == start;
        if (!held) result[o.r] = Op::template empty<T>();
    } while (o.next());
}

template <class Op, class T, class M>
void reduce(const Plan &p, T *result) {
    for (int64_t i = 0; i < p.count; ++i) result[i] = Op::template init<T>();
    if (p.count == 0) return;
    if (p.along.extent > 0) {
        if (p.before == 0) reduce_by_lines<Op, T, M>(p, result);
        else reduce_by_rows<Op, T, M>(p, result);
    }
    if constexpr (Extremum<Op>) settle_empty_lines<Op, T, M>(p, result);
}

// ---------------------------------------------------------------- checks

struct Errors {
    status_t dim_low;
    status_t dim_rank;
};
inline constexpr Errors kSumErrors{kStatusSumDimLow, kStatusSumDimRank};
inline constexpr Errors kProductErrors{kStatusProductDimLow, kStatusProductDimRank};
inline constexpr Errors kMaxErrors{kStatusMaxvalDimLow, kStatusMaxvalDimRank};
inline constexpr Errors kMinErrors{kStatusMinvalDimLow, kStatusMinvalDimRank};

inline int32_t ff_code(status_t s) { return int32_t(fortran_number(s)) - 540; }

inline int64_t extent_of(const tvkrmd_array_dim &d) { return d.extent > 0 ? d.extent : 0; }

void check_mask_shape(int32_t rank, const tvkrmd_array_descriptor *array, const tvkrmd_array_descriptor *mask) {
    for (int32_t k = 0; k < rank && k < TVKRMD_MAX_RANK; ++k)
        if (array->dim[k].extent != mask->dim[k].extent)
            _FF_error(ff_code(kStatusShapeMismatch), 16, k + 1, array->dim[k].extent, mask->dim[k].extent);
}

void check_dim(int32_t rank, int32_t dim, const Errors &errors) {
    if (dim < 1) _FF_error(ff_code(errors.dim_low), 16, dim);
    if (dim > rank) _FF_error(ff_code(errors.dim_rank), 16, dim, rank);
    if (rank > TVKRMD_MAX_RANK) TVKRMD_INTERNAL_CHECK_FAILED();
}

// Describes the result and allocates it: the size is computed in 64 bits
// and a result that cannot be had (or whose size does not fit a request) is
// error 718.
void *allocate_result(tvkrmd_array_descriptor *result, const Plan &p, uint32_t element_length) {
    uint64_t bytes = p.count > 0 ? uint64_t(p.count) * element_length : 0;
    void *storage = nullptr;
    if (bytes > 0xFFFFFFFFu || rtl::for__get_vm(bytes == 0 ? 4u : uint32_t(bytes), 0, &storage) != kSuccess) {
        _FF_error(ff_code(kStatusArrayTempNoMemory), 16);
        return nullptr;
    }
    result->base = storage;
    result->element_length = 0;
    result->flags = 0;
    result->code = TVKRMD_RESULT_TEMPORARY_CODE;
    result->allocation_flags = 0;
    result->rank = p.others;
    int64_t stride = element_length, offset = 0;
    for (int k = 0; k < p.others; ++k) {
        // Contiguous strides and lower bounds of 1 describe the temporary fully.
        result->dim[k] = {int32_t(p.other[k].extent), int32_t(stride), 1};
        offset -= stride;
        stride *= p.other[k].extent;
    }
    result->offset = int32_t(offset);
    return storage;
}

// The plan of a reduction; the result count saturates above 2^32, which no
// allocation can satisfy.
Plan make_plan(int32_t rank, const tvkrmd_array_descriptor *array, int32_t dim,
               const tvkrmd_array_descriptor *mask) {
    Plan p{};
    p.array = static_cast<const char *>(array->base);
    p.mask = mask != nullptr ? static_cast<const char *>(mask->base) : p.array;
    p.count = 1;
    bool empty = false;
    int64_t result_step = 1;
    for (int32_t k = 0; k < rank; ++k) {
        const ptrdiff_t ms = mask != nullptr ? mask->dim[k].stride : 0;
        Axis x{extent_of(array->dim[k]), array->dim[k].stride, ms, 0};
        if (k == dim - 1) {
            p.along = x;
            continue;
        }
        x.result_step = result_step;
        if (x.extent == 0) empty = true;
        if (result_step <= (int64_t(1) << 33)) result_step *= x.extent;
        p.other[p.others++] = x;
    }
    p.before = dim - 1;
    p.count = empty ? 0 : (result_step > (int64_t(1) << 33) ? int64_t(1) << 33 : result_step);
    return p;
}

template <class Op, class T, class M>
void run(tvkrmd_array_descriptor *result, int32_t rank, const tvkrmd_array_descriptor *array, int32_t dim,
         const tvkrmd_array_descriptor *mask, const Errors &errors) {
    if (mask != nullptr) check_mask_shape(rank, array, mask);
    check_dim(rank, dim, errors);
    Plan p = make_plan(rank, array, dim, mask);
    T *storage = static_cast<T *>(allocate_result(result, p, sizeof(T)));
    if (storage == nullptr) return;
    if (mask == nullptr) reduce<Op, T, NoMask>(p, storage);
    else reduce<Op, T, M>(p, storage);
}

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;
using tvkrmd_desc = tvkrmd_array_descriptor;

#define TVKRMD_DEFINE_REDUCTION(t, T)                                                                   \
    TVKRMD_API void dimsum_##t(tvkrmd_desc *result, int32_t rank, const tvkrmd_desc *array, int32_t dim) { \
        m::run<m::Sum, T, m::NoMask>(result, rank, array, dim, nullptr, m::kSumErrors);                  \
    }                                                                                                   \
    TVKRMD_API void dimprod_##t(tvkrmd_desc *result, int32_t rank, const tvkrmd_desc *array, int32_t dim) { \
        m::run<m::Product, T, m::NoMask>(result, rank, array, dim, nullptr, m::kProductErrors);          \
    }
TVKRMD_DEFINE_REDUCTION(r, float)
TVKRMD_DEFINE_REDUCTION(d, double)
TVKRMD_DEFINE_REDUCTION(c, m::C8)
TVKRMD_DEFINE_REDUCTION(dc, m::C16)
#undef TVKRMD_DEFINE_REDUCTION

#define TVKRMD_DEFINE_EXTREMUM_MASKED(prefix, M, t, T)                                                  \
    TVKRMD_API void prefix##_maxvd_##t(tvkrmd_desc *result, int32_t rank, const tvkrmd_desc *array,    \
                                       int32_t dim, const tvkrmd_desc *mask) {                         \
        m::run<m::Max, T, M>(result, rank, array, dim, mask, m::kMaxErrors);                            \
    }                                                                                                   \
    TVKRMD_API void prefix##_minvd_##t(tvkrmd_desc *result, int32_t rank, const tvkrmd_desc *array,    \
                                       int32_t dim, const tvkrmd_desc *mask) {                         \
        m::run<m::Min, T, M>(result, rank, array, dim, mask, m::kMinErrors);                            \
    }
#define TVKRMD_DEFINE_EXTREMUM(t, T)                                                                    \
    TVKRMD_API void maxv_dim_##t(tvkrmd_desc *result, int32_t rank, const tvkrmd_desc *array, int32_t dim) { \
        m::run<m::Max, T, m::NoMask>(result, rank, array, dim, nullptr, m::kMaxErrors);                  \
    }                                                                                                   \
    TVKRMD_API void minv_dim_##t(tvkrmd_desc *result, int32_t rank, const tvkrmd_desc *array, int32_t dim) { \
        m::run<m::Min, T, m::NoMask>(result, rank, array, dim, nullptr, m::kMinErrors);                  \
    }                                                                                                   \
    TVKRMD_DEFINE_EXTREMUM_MASKED(m_l, uint32_t, t, T)                                                  \
    TVKRMD_DEFINE_EXTREMUM_MASKED(m_l1, uint8_t, t, T)                                                  \
    TVKRMD_DEFINE_EXTREMUM_MASKED(m_l2, uint16_t, t, T)
TVKRMD_DEFINE_EXTREMUM(r, float)
TVKRMD_DEFINE_EXTREMUM(d, double)
#undef TVKRMD_DEFINE_EXTREMUM
#undef TVKRMD_DEFINE_EXTREMUM_MASKED
