/* SUM, PRODUCT, MAXVAL and MINVAL along a dimension.
 *
 * Compiled code passes a descriptor for the result, the rank n of the
 * argument, the argument's descriptor, DIM and, for the masked forms, the
 * mask's descriptor (LOGICAL*4 for m_l_, LOGICAL*1 for m_l1_, LOGICAL*2 for
 * m_l2_; a null mask descriptor behaves as no mask). The entry checks the
 * mask's shape and DIM, allocates the result as a contiguous array
 * temporary of rank n - 1 (released by the caller through for_deallocate),
 * and reduces. Every error is severe and ends the program. */
#ifndef TVKRMD_REDUCTIONS_H
#define TVKRMD_REDUCTIONS_H

#include <stddef.h>

#include "tvkrmd/abi.h"
#include "tvkrmd/io_codes.h" /* TVKRMD_MAX_RANK */

/* One dimension of an array descriptor. */
typedef struct tvkrmd_array_dim {
    int32_t extent;
    int32_t stride;      /* bytes between consecutive elements along the dimension */
    int32_t lower_bound;
} tvkrmd_array_dim;

/* The compiler's description of an array. The address is pointer-sized,
 * every other field 32 bits wide (or narrower, as marked). */
typedef struct tvkrmd_array_descriptor {
    void *base;                /* the first element (all subscripts at their lower bounds) */
    int32_t element_length;    /* bytes (0 in a result temporary) */
    int32_t offset;            /* minus the sum over the dimensions of lower bound x stride */
    uint8_t flags;             /* 0 in a result temporary */
    uint8_t code;              /* 30 in a result temporary */
    uint16_t allocation_flags; /* 0 in a result temporary */
    int32_t rank;
    tvkrmd_array_dim dim[TVKRMD_MAX_RANK];
} tvkrmd_array_descriptor;

#define TVKRMD_RESULT_TEMPORARY_CODE 30

#ifdef __cplusplus
#define TVKRMD_LAYOUT_ASSERT(c, m) static_assert(c, m)
#else
#define TVKRMD_LAYOUT_ASSERT(c, m) _Static_assert(c, m)
#endif
/* The descriptor as it arrives: the first offset with 4-byte addresses (a
 * 32-bit target), the second with 8-byte addresses. */
#define TVKRMD_AT(with_4_byte_addresses, with_8_byte_addresses) \
    (sizeof(void *) == 4 ? (with_4_byte_addresses) : (with_8_byte_addresses))
TVKRMD_LAYOUT_ASSERT(sizeof(void *) == 4 || sizeof(void *) == 8, "4- or 8-byte addresses");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, base) == 0, "address at 0");
TVKRMD_LAYOUT_ASSERT(sizeof(((tvkrmd_array_descriptor *)0)->base) == TVKRMD_AT(4, 8), "address is pointer-sized");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, element_length) == TVKRMD_AT(4, 8), "length after the address");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, offset) == TVKRMD_AT(8, 12), "offset");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, flags) == TVKRMD_AT(12, 16), "flags byte");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, code) == TVKRMD_AT(13, 17), "code byte");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, allocation_flags) == TVKRMD_AT(14, 18), "allocation flags");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, rank) == TVKRMD_AT(16, 20), "rank");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, dim) == TVKRMD_AT(20, 24), "first dimension");
TVKRMD_LAYOUT_ASSERT(sizeof(tvkrmd_array_dim) == 12, "dimensions 12 bytes apart");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_dim, extent) == 0, "extent");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_dim, stride) == 4, "stride");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_dim, lower_bound) == 8, "lower bound");
TVKRMD_LAYOUT_ASSERT(offsetof(tvkrmd_array_descriptor, dim) + 12 * (TVKRMD_MAX_RANK - 1) + 8 == TVKRMD_AT(100, 104),
                     "seventh lower bound");
TVKRMD_LAYOUT_ASSERT(sizeof(tvkrmd_array_descriptor) == TVKRMD_AT(104, 112), "seven dimensions, then the end");
#undef TVKRMD_AT
#undef TVKRMD_LAYOUT_ASSERT

/* The entries: element type, operation and mask kind in the name. */
#define TVKRMD_REDUCTION_TYPES(X) X(r) X(d) X(c) X(dc)
#define TVKRMD_EXTREMUM_TYPES(X) X(r) X(d)

#define TVKRMD_DECLARE_REDUCTION(t)                                                                     \
    TVKRMD_API void dimsum_##t(tvkrmd_array_descriptor *result, int32_t rank,                          \
                               const tvkrmd_array_descriptor *array, int32_t dim);                     \
    TVKRMD_API void dimprod_##t(tvkrmd_array_descriptor *result, int32_t rank,                         \
                                const tvkrmd_array_descriptor *array, int32_t dim);
TVKRMD_REDUCTION_TYPES(TVKRMD_DECLARE_REDUCTION)
#undef TVKRMD_DECLARE_REDUCTION

#define TVKRMD_DECLARE_EXTREMUM_MASKED(prefix, t)                                                       \
    TVKRMD_API void prefix##_maxvd_##t(tvkrmd_array_descriptor *result, int32_t rank,                  \
                                       const tvkrmd_array_descriptor *array, int32_t dim,              \
                                       const tvkrmd_array_descriptor *mask);                           \
    TVKRMD_API void prefix##_minvd_##t(tvkrmd_array_descriptor *result, int32_t rank,                  \
                                       const tvkrmd_array_descriptor *array, int32_t dim,              \
                                       const tvkrmd_array_descriptor *mask);
#define TVKRMD_DECLARE_EXTREMUM(t)                                                                      \
    TVKRMD_API void maxv_dim_##t(tvkrmd_array_descriptor *result, int32_t rank,                        \
                                 const tvkrmd_array_descriptor *array, int32_t dim);                   \
    TVKRMD_API void minv_dim_##t(tvkrmd_array_descriptor *result, int32_t rank,                        \
                                 const tvkrmd_array_descriptor *array, int32_t dim);                   \
    TVKRMD_DECLARE_EXTREMUM_MASKED(m_l, t)                                                              \
    TVKRMD_DECLARE_EXTREMUM_MASKED(m_l1, t)                                                             \
    TVKRMD_DECLARE_EXTREMUM_MASKED(m_l2, t)
TVKRMD_EXTREMUM_TYPES(TVKRMD_DECLARE_EXTREMUM)
#undef TVKRMD_DECLARE_EXTREMUM
#undef TVKRMD_DECLARE_EXTREMUM_MASKED

#endif
