// Arrays for the reduction tests: storage laid out with any strides and
// lower bounds, described the way compiled code describes them, and the
// reduction done the plain way (every element in array element order,
// combined into the result element without DIM's subscript).
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tvkrmd/alloc.h"
#include "tvkrmd/reductions.h"

namespace tvkrmd::test {

struct TestArray {
    std::vector<unsigned char> storage;
    tvkrmd_array_descriptor desc{};
};

// An array of the given extents whose element k along dimension d lies
// strides[d] elements further on (negative strides walk backwards), filled
// in array element order from `values` (elements of `size` bytes).
inline TestArray make_array(const std::vector<int32_t> &extents, const std::vector<int32_t> &strides,
                            const std::vector<int32_t> &lower, const void *values, int32_t size) {
    TestArray a;
    const int rank = int(extents.size());
    int64_t lo = 0, hi = 0, count = 1;
    for (int d = 0; d < rank; ++d) {
        int64_t span = int64_t(extents[d] > 0 ? extents[d] - 1 : 0) * strides[d];
        (span < 0 ? lo : hi) += span;
        count *= extents[d] > 0 ? extents[d] : 0;
    }
    a.storage.assign(size_t((hi - lo + 1) * size + 16), 0xA5);
    unsigned char *base = a.storage.data() + (-lo) * size;
    a.desc.base = base;
    a.desc.element_length = size;
    a.desc.rank = rank;
    int64_t offset = 0;
    for (int d = 0; d < rank; ++d) {
        a.desc.dim[d] = {extents[d], strides[d] * size, lower[d]};
        offset -= int64_t(lower[d]) * strides[d] * size;
    }
    a.desc.offset = int32_t(offset);
    std::vector<int64_t> index(size_t(rank), 0);
    for (int64_t n = 0; n < count; ++n) {
        int64_t at = 0;
        for (int d = 0; d < rank; ++d) at += index[size_t(d)] * strides[d];
        std::memcpy(base + at * size, static_cast<const unsigned char *>(values) + n * size, size_t(size));
        for (int d = 0; d < rank && ++index[size_t(d)] == extents[d]; ++d) index[size_t(d)] = 0;
    }
    return a;
}

// Column-major with unit strides (times `spacing` along the first dimension).
inline std::vector<int32_t> packed_strides(const std::vector<int32_t> &extents, int32_t spacing = 1) {
    std::vector<int32_t> s;
    int32_t step = spacing;
    for (int32_t e : extents) {
        s.push_back(step);
        step *= e > 0 ? e : 1;
    }
    return s;
}

// The result temporary as a vector, released afterwards.
template <typename T>
std::vector<T> take_result(tvkrmd_array_descriptor *result) {
    int64_t n = 1;
    for (int d = 0; d < result->rank; ++d) n *= result->dim[d].extent;
    std::vector<T> out(static_cast<size_t>(n));
    if (n > 0) std::memcpy(out.data(), result->base, size_t(n) * sizeof(T));
    for_deallocate(result->base);
    return out;
}

// The plain reduction: Combine(result, element), starting from `init`,
// over elements whose mask (or none) is nonzero.
template <typename T, typename Combine>
std::vector<T> reference(const tvkrmd_array_descriptor &a, int dim, T init, Combine combine,
                         const tvkrmd_array_descriptor *mask = nullptr) {
    const int rank = a.rank;
    int64_t count = 1, total = 1;
    std::vector<int64_t> weight(size_t(rank), 0);
    for (int d = 0; d < rank; ++d) {
        total *= a.dim[d].extent;
        if (d == dim - 1) continue;
        weight[size_t(d)] = count;
        count *= a.dim[d].extent;
    }
    std::vector<T> r(size_t(count), init);
    std::vector<int64_t> index(size_t(rank), 0);
    for (int64_t n = 0; n < total; ++n) {
        int64_t at = 0, mat = 0, res = 0;
        for (int d = 0; d < rank; ++d) {
            at += index[size_t(d)] * a.dim[d].stride;
            if (mask) mat += index[size_t(d)] * mask->dim[d].stride;
            res += index[size_t(d)] * weight[size_t(d)];
        }
        bool on = true;
        if (mask) {
            uint32_t m = 0;
            std::memcpy(&m, static_cast<const char *>(mask->base) + mat, size_t(mask->element_length));
            on = m != 0;
        }
        if (on) {
            T x;
            std::memcpy(&x, static_cast<const char *>(a.base) + at, sizeof x);
            r[size_t(res)] = combine(r[size_t(res)], x);
        }
        for (int d = 0; d < rank && ++index[size_t(d)] == a.dim[d].extent; ++d) index[size_t(d)] = 0;
    }
    return r;
}

}  // namespace tvkrmd::test
