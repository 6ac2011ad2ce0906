// The variable of a namelist READ assignment: selection by subscripts,
// ranges and substrings, the walk over the selected elements, and the store
// of one value (converted once, copied into the elements a repeat count
// gives it).
#include <climits>
#include <cstring>

#include "forrtl/nml_target.hpp"

namespace tvkrmd::rtl::nml {
namespace {

// Each subscript is turned into a distance from its lower bound and multiplied by that dimension's
// stride in bytes. With lower bound 1, stride 4 and at 3, the result is base + 8. Rank 0 skips the
// loop and gives base itself.
char *element_address(const Target &t) {
    char *p = t.base;
    for (int32_t d = 0; d < t.rank; ++d)
        p += static_cast<intptr_t>(t.at[d] - t.lower[d]) * t.stride[d];
    return p;
}

// The next element in array element order: within the selection for a
// section, to the end of the array from a single element or the start.
void step(Target *t) {
    // A scalar has a single element, so the first step already ends the walk.
    if (t->rank == 0) {
        t->exhausted = true;
        return;
    }
    // The first dimension runs fastest, as Fortran stores arrays. For bounds 1..2 by 1..2 the
    // order is (1,1), (2,1), (1,2), (2,2). A dimension at its high end goes back to its low end
    // and carries into the next.
    for (int32_t d = 0; d < t->rank; ++d) {
        // A single element such as A(3) sets subscripted but not section, so the walk uses the
        // declared bounds: for A(1:5) it visits 3, 4 and 5.
        const int32_t low = t->section ? t->from[d] : t->lower[d];
        const int32_t high = t->section ? t->to[d] : t->upper[d];
        if (t->at[d] < high) {
            ++t->at[d];
            return;
        }
        t->at[d] = low;
    }
    // All dimensions have wrapped and at[] is back at the low ends, so this flag is the sole sign
    // that the walk is over.
    t->exhausted = true;
}

// Whether a numeric text has the form of an integer: an optional sign and
// digits only.
bool integer_form(const char *text, int32_t length) {
    int32_t i = (length > 0 && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // Catches both an empty text (0 == 0) and a lone sign (1 == 1), which have no digit.
    if (i == length) return false;
    for (; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// One value into one element.
status_t store_one(const Target &t, char *element, lis::ValueKind kind, const char *text, int32_t length,
                   int32_t real_length, bool standard) {
    const IoItem &item = t.item;
    const int32_t type = item.type_code;
    if (is_character_type(type)) {
        char *to = element;
        int32_t room = item.elem_length;
        if (t.substring) {
            to += t.substring_first - 1;
            // Both substring ends are inclusive: (2:4) starts one byte into the element and has
            // room for 3 characters.
            room = t.substring_last - t.substring_first + 1;
        }
        const int32_t n = length < room ? length : room;
        // An empty string may come without any text at all.
        if (n > 0) std::memcpy(to, text, static_cast<size_t>(n));
        // Fortran character assignment: a short value is padded with blanks and a long one is cut.
        // With room 4, "AB" becomes "AB" and two blanks, while "ABCDE" becomes "ABCD".
        std::memset(to + n, ' ', static_cast<size_t>(room - n));
        return kSuccess;
    }
    lis::Value value{};
    value.kind = kind;
    value.form = lis::kFormUnchecked;
    value.text = text;
    value.length = length;
    value.real_length = real_length;
    // Integers take integer forms only: a value with a point or an
    // exponent is not silently truncated.
    if (is_integer_type(type) && kind == lis::kValueNumeric && !integer_form(text, length))
        return kStatusInputConversion;
    if (is_complex_type(type) && kind != lis::kValueComplex) {
        // A lone number is the real part; the imaginary part becomes 0.
        if (kind != lis::kValueNumeric) return kStatusInputConversion;
        // The item is recast as a real of half the complex size, so the ordinary real conversion
        // writes the first half of the element. elem_length is the size of one part here, not of
        // the whole complex.
        IoItem part = item;
        part.type_code = float_format(type) == kFloatIeeeSingle ? kTypeReal4 : kTypeReal8;
        part.elem_size = part.elem_length;
        const status_t st = lis::assign_value(value, part, element, standard);
        // The imaginary half is cleared after the real part has converted, so a failed conversion
        // does not touch it.
        if (st == kSuccess) std::memset(element + item.elem_length, 0, static_cast<size_t>(item.elem_length));
        return st == kStatusListSyntaxError ? kStatusInputConversion : st;
    }
    if (kind == lis::kValueComplex && !is_complex_type(type)) return kStatusInputConversion;
    const status_t st = lis::assign_value(value, item, element, standard);
    return st == kStatusListSyntaxError ? kStatusInputConversion : st;
}

}  // namespace

// Points the target at one namelist entry, shifted by distance, and drops any earlier selection.
// The order of use is target_set, then optional subscripts or a range, then target_begin, then
// skips and stores.
void target_set(Target *t, const NmlEntry &entry, intptr_t distance) {
    t->item = entry.item;
    move_item(&t->item, distance);
    t->distance = distance;
    t->structure = entry.structure;
    t->components = entry.components;
    const IoItem &item = t->item;
    t->array = is_array_class(item.array.item_class);
    if (walk_is_section(item)) {
        t->rank = item.array.rank;
        t->base = item.array.base;
        for (int32_t d = 0; d < t->rank; ++d) {
            t->lower[d] = item.array.dims[d].lower;
            t->upper[d] = item.array.dims[d].upper;
            t->stride[d] = item.array.dims[d].stride;
        }
    } else if (t->array) {
        // An array without section bounds is treated as one dimension numbered from 1. With count
        // 6 and elem_size 8, the bounds are 1..6 and element 3 lies at base + 16.
        t->rank = 1;
        t->base = item.address;
        t->lower[0] = 1;
        t->upper[0] = static_cast<int32_t>(item.count);
        t->stride[0] = item.elem_size;
    } else {
        t->rank = 0;
        t->base = item.address;
    }
    t->subscripted = t->section = t->substring = false;
    // Until target_begin runs, a store or a skip of one or more elements ends in
    // kStatusNmlTooManyValues.
    t->exhausted = true;
}

status_t target_subscripts(Target *t, const int32_t (*bounds)[2], const bool *ranged, int32_t count) {
    // Subscripts are accepted once per target, and there must be one for each dimension.
    if (!t->array || t->subscripted || count != t->rank) return kStatusNmlBadReference;
    bool section = false;
    for (int32_t d = 0; d < count; ++d) {
        int32_t first = bounds[d][0], last = bounds[d][1];
        if (ranged[d]) {
            // INT32_MIN and INT32_MAX mark an omitted end of a range. For bounds 0..9, (:3)
            // selects 0..3 and (5:) selects 5..9.
            if (first == INT32_MIN) first = t->lower[d];
            if (last == INT32_MAX) last = t->upper[d];
            section = true;
        }
        if (first < t->lower[d] || last > t->upper[d] || first > last) return kStatusNmlBadReference;
        t->from[d] = first;
        t->to[d] = last;
    }
    // Set after all dimensions have passed, so a refused reference leaves the target unsubscripted
    // although from and to may be partly filled.
    t->subscripted = true;
    t->section = section;
    return kSuccess;
}

status_t target_range(Target *t, int32_t first, int32_t last) {
    const bool character = is_character_type(t->item.type_code);
    // A range in parentheses is a substring for a character scalar or after a single element, as
    // in C(2)(1:3). Directly after a character array's name it selects elements instead, and falls
    // through to the section case below.
    if (character && (!t->array || (t->subscripted && !t->section)) && !t->substring) {
        if (first == INT32_MIN) first = 1;
        if (last == INT32_MAX) last = t->item.elem_length;
        // A substring must lie within the element and hold at least one character, so (4:3) is
        // refused.
        if (first < 1 || last > t->item.elem_length || first > last) return kStatusNmlBadReference;
        t->substring = true;
        t->substring_first = first;
        t->substring_last = last;
        return kSuccess;
    }
    if (!t->array || t->subscripted || t->rank != 1) return kStatusNmlBadReference;
    const int32_t bounds[1][2] = {{first, last}};
    const bool ranged[1] = {true};
    return target_subscripts(t, bounds, ranged, 1);
}

status_t target_begin(Target *t) {
    for (int32_t d = 0; d < t->rank; ++d) t->at[d] = t->subscripted ? t->from[d] : t->lower[d];
    // An item with no elements or with elements of no size starts out exhausted, so the first
    // store reports too many values instead of writing.
    t->exhausted = t->item.count <= 0 || t->item.elem_size <= 0;
    return kSuccess;
}

// Gives the address when the reference names exactly one element by its form: a scalar, or an
// array with plain subscripts. It reads from rather than at, so it does not depend on
// target_begin. A substring does not move the address.
bool target_single_element(const Target &t, char **element) {
    if (t.item.count <= 0) return false;
    if (!t.array) {
        *element = t.item.address;
        return true;
    }
    if (!t.subscripted || t.section) return false;
    char *p = t.base;
    for (int32_t d = 0; d < t.rank; ++d) p += static_cast<intptr_t>(t.from[d] - t.lower[d]) * t.stride[d];
    *element = p;
    return true;
}

status_t target_skip(Target *t, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        // Tested before each step, so skipping exactly to the end succeeds. With 3 elements left,
        // a count of 3 returns success and a count of 4 fails.
        if (t->exhausted) return kStatusNmlTooManyValues;
        step(t);
    }
    return kSuccess;
}

status_t target_store(Target *t, lis::ValueKind kind, const char *text, int32_t length, int32_t real_length,
                      int64_t repeat, bool standard) {
    if (t->exhausted) return kStatusNmlTooManyValues;
    char *first = element_address(*t);
    // On a failed conversion the walk has not advanced, so the target still stands on the element
    // that refused the value.
    if (status_t st = store_one(*t, first, kind, text, length, real_length, standard)) return st;
    step(t);
    // The further elements of a repeat count get the same bytes.
    size_t offset = 0, bytes = static_cast<size_t>(t->item.elem_size);
    // With a substring, just the selected characters are copied, and the rest of each further
    // element keeps its contents.
    if (t->substring) {
        offset = static_cast<size_t>(t->substring_first - 1);
        bytes = static_cast<size_t>(t->substring_last - t->substring_first + 1);
    }
    // The first element is already stored, so a repeat of 3 makes 2 copies. If the selection ends
    // early, the elements filled so far keep the value and the status reports the excess.
    for (int64_t i = 1; i < repeat; ++i) {
        if (t->exhausted) return kStatusNmlTooManyValues;
        std::memcpy(element_address(*t) + offset, first + offset, bytes);
        step(t);
    }
    return kSuccess;
}

}  // namespace tvkrmd::rtl::nml
