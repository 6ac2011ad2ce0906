// The variable a namelist READ assigns to (for_nml_target.cpp): the variable
// found by name, narrowed by subscripts, a range of elements or a substring,
// and the position of the next element to store. Subscripts and ranges are
// checked against the declared bounds of each dimension.
#pragma once
#include <cstdint>

#include "forrtl/desc_item.hpp"
#include "forrtl/list_input.hpp"
#include "forrtl/namelist.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl::nml {

struct Target {
    IoItem item;            // the variable (moved to its structure element)
    intptr_t distance;      // how far the item was moved from its description
    bool structure;         // a derived type: components are selected with '%'
    DescCursor components;  // structure: its first component
    bool array;             // an array: subscripts and ranges apply
    int32_t rank;           // 0 for a scalar; contiguous arrays count as rank 1
    char *base;             // the element at the lower bounds
    int32_t lower[kMaxRank], upper[kMaxRank], stride[kMaxRank];
    bool subscripted;       // an element or a section was selected
    bool section;           // a range selected: only the section's elements
    int32_t from[kMaxRank], to[kMaxRank];  // the selection, per dimension
    bool substring;
    int32_t substring_first, substring_last;  // 1-based
    int32_t at[kMaxRank];   // subscripts of the next element
    bool exhausted;         // no element left for a value
};

// A new variable found by name; its items are moved by `distance`.
void target_set(Target *t, const NmlEntry &entry, intptr_t distance);

// (i, j, ...) with per-dimension ranges: the count must equal the rank and
// every bound lie within its dimension's bounds, else 19.
status_t target_subscripts(Target *t, const int32_t (*bounds)[2], const bool *ranged, int32_t count);

// (first:last): a substring of a CHARACTER scalar or of a selected element,
// else a range of elements of a one-dimensional array; 19 when out of
// bounds or empty. INT32_MIN / INT32_MAX stand for a bound left out.
status_t target_range(Target *t, int32_t first, int32_t last);

// At '=': the first element of the selection is the next one to store.
status_t target_begin(Target *t);

// The one element a component reference goes into; false for an array
// without a single selected element.
bool target_single_element(const Target &t, char **element);

// Skips `count` elements (null values); 18 past the last one.
status_t target_skip(Target *t, int64_t count);

// Stores a value into the next `repeat` elements; 18 past the last one,
// 64 for a value the variable's type cannot take.
status_t target_store(Target *t, lis::ValueKind kind, const char *text, int32_t length, int32_t real_length,
                      int64_t repeat, bool standard);

}  // namespace tvkrmd::rtl::nml
