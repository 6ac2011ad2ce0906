// SORTQQ and BSEARCHQQ: sorting an array in place and binary search in a
// sorted one, for the five numeric element types and CHARACTER elements.
//
// The sort is an in-place heap sort over raw elements: it needs neither
// storage nor a comparison with context (the element length of CHARACTER
// arrays is only known at run time), and it has no quadratic worst case.
#include <cstring>

#include "portlib/port_text.hpp"
#include "tvkrmd/portlib.h"

namespace tvkrmd::portlib {
namespace {

// Sorts and searches caller-owned arrays through raw addresses. Each entry point replaces a null
// address or type pointer by 0, and sort or search then has element_type turn the type code into
// an element size and a comparison. Below that level everything works on bytes at base + index *
// size, so one heap sort and one binary search serve numbers and text alike. A search relies on
// the array being in ascending order under the same comparison that the sort uses.
constexpr int32_t kReal4 = 0x10000;
constexpr int32_t kReal8 = 0x20000;
constexpr int32_t kInt1 = 0x30000;
constexpr int32_t kInt2 = 0x40000;
constexpr int32_t kInt4 = 0x50000;

using Compare = int (*)(const unsigned char *a, const unsigned char *b, size_t size);

template <class T>
int compare_number(const unsigned char *a, const unsigned char *b, size_t) {
    // Copying into locals puts no alignment demand on the array, whose elements are reached
    // through byte pointers.
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : y < x ? 1 : 0;
}

// memcmp orders by unsigned byte value, so upper case sorts before lower case in ASCII and bytes
// from 0x80 up come last.
int compare_chars(const unsigned char *a, const unsigned char *b, size_t size) { return std::memcmp(a, b, size); }

struct ElementType {
    size_t size;
    Compare compare;
};

// The element size and comparison of a type code; false for an invalid one.
bool element_type(int32_t code, ElementType *out) {
    switch (code) {
    case kReal4: *out = {4, compare_number<float>}; return true;
    case kReal8: *out = {8, compare_number<double>}; return true;
    case kInt1: *out = {1, compare_number<int8_t>}; return true;
    case kInt2: *out = {2, compare_number<int16_t>}; return true;
    case kInt4: *out = {4, compare_number<int32_t>}; return true;
    default: break;
    }
    // Any other code from 1 to 65535 is itself the CHARACTER length: 10 means elements of 10
    // bytes, while 0x60000 is refused.
    if (code <= 0 || code >= kReal4) return false;
    *out = {static_cast<size_t>(code), compare_chars};
    return true;
}

void swap_elements(unsigned char *a, unsigned char *b, size_t size) {
    // A fixed buffer serves elements of any length without an allocation: 150 bytes are exchanged
    // as 64, 64 and 22.
    unsigned char chunk[64];
    while (size > 0) {
        const size_t n = size < sizeof chunk ? size : sizeof chunk;
        std::memcpy(chunk, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, chunk, n);
        a += n;
        b += n;
        size -= n;
    }
}

// Expects both subtrees of root to be heaps already, with the largest element on top, and extends
// that to root itself.
void sift_down(unsigned char *base, size_t root, size_t count, const ElementType &t) {
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= count) return;
        // The larger child must move up, or it would end below a smaller sibling. The bounds test
        // comes first because the last parent may have one child.
        if (child + 1 < count && t.compare(base + child * t.size, base + (child + 1) * t.size, t.size) < 0) ++child;
        if (t.compare(base + root * t.size, base + child * t.size, t.size) >= 0) return;
        swap_elements(base + root * t.size, base + child * t.size, t.size);
        root = child;
    }
}

void heap_sort(unsigned char *base, size_t count, const ElementType &t) {
    // Elements from count / 2 on have no children, so building starts just before them: with 5
    // elements, roots 1 and 0 are sifted.
    for (size_t i = count / 2; i-- > 0;) sift_down(base, i, count, t);
    // Each pass moves the largest remaining element to its final place at end, then repairs the
    // heap of the end elements before it.
    for (size_t end = count; end-- > 1;) {
        swap_elements(base, base + end * t.size, t.size);
        sift_down(base, 0, end, t);
    }
}

void sort(uintptr_t address, int32_t *count, int32_t type) {
    ElementType t;
    // A count of 0 is refused like a bad type. The count set to 0 is how the caller sees the
    // failure.
    if (address == 0 || *count <= 0 || !element_type(type, &t)) {
        set_port_error(kErrInvalid);
        *count = 0;
        return;
    }
    heap_sort(reinterpret_cast<unsigned char *>(address), static_cast<size_t>(*count), t);
}

int32_t search(uintptr_t key, uintptr_t address, int32_t count, int32_t type) {
    ElementType t;
    if (key == 0 || address == 0 || !element_type(type, &t)) {
        set_port_error(kErrInvalid);
        return 0;
    }
    const auto *wanted = reinterpret_cast<const unsigned char *>(key);
    const auto *base = reinterpret_cast<const unsigned char *>(address);
    // An empty or negative count is no error here: the loop is skipped and the result is 0, the
    // same as for a key not found.
    size_t low = 0, high = count > 0 ? static_cast<size_t>(count) : 0;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int c = t.compare(wanted, base + mid * t.size, t.size);
        // Positions are 1-based, which keeps 0 free for "not found". Among duplicates the first
        // one probed wins: 5 in {5, 5, 5} gives 2.
        if (c == 0) return static_cast<int32_t>(mid + 1);
        if (c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return 0;
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API void TVKRMD_CALLEE_POPS SORTQQ(const uintptr_t *address, int32_t *count, const int32_t *type) {
    sort(address != nullptr ? *address : 0, count, type != nullptr ? *type : 0);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS BSEARCHQQ(const uintptr_t *key, const uintptr_t *address,
                                                const int32_t *count, const int32_t *type) {
    return search(key != nullptr ? *key : 0, address != nullptr ? *address : 0, count != nullptr ? *count : 0,
                  type != nullptr ? *type : 0);
}
