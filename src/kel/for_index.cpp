// INDEX: the first or, with BACK=, the last occurrence of a substring, as a
// 1-based position (0 when there is none).
#include <cstring>

#include "kel/string_scan.hpp"
#include "kel/string_search.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/character.h"

namespace tvkrmd::kel {
namespace {

// Failure tables of substrings up to this length live on the stack.
constexpr uint32_t kStackTable = 256;

// Character j of sub and i of s counted from their ends.
inline unsigned char from_end(const unsigned char *p, uint32_t n, uint32_t k) { return p[n - 1 - k]; }

// The Knuth-Morris-Pratt walk over the reversed strings: s is read from its
// last character toward its first, so the first match is the last
// occurrence. `fail` holds m entries.
int32_t last_by_kmp(const unsigned char *s, uint32_t n, const unsigned char *sub, uint32_t m, uint32_t *fail) {
    fail[0] = 0;
    for (uint32_t j = 1, k = 0; j < m; ++j) {
        while (k > 0 && from_end(sub, m, j) != from_end(sub, m, k)) k = fail[k - 1];
        if (from_end(sub, m, j) == from_end(sub, m, k)) ++k;
        fail[j] = k;
    }
    for (uint32_t i = 0, k = 0; i < n; ++i) {
        while (k > 0 && from_end(s, n, i) != from_end(sub, m, k)) k = fail[k - 1];
        if (from_end(s, n, i) == from_end(sub, m, k)) ++k;
        if (k == m) return static_cast<int32_t>(n - i);  // 1-based start
    }
    return 0;
}

// Without storage for a table: every start from the last one back.
int32_t last_by_comparison(const unsigned char *s, uint32_t n, const unsigned char *sub, uint32_t m) {
    for (uint32_t start = n - m + 1; start-- > 0;)
        if (std::memcmp(s + start, sub, m) == 0) return static_cast<int32_t>(start + 1);
    return 0;
}

int32_t index_back(const unsigned char *s, uint32_t n, const unsigned char *sub, uint32_t m) {
    if (m == 0) return static_cast<int32_t>(n + 1);
    if (m > n) return 0;
    if (m <= kStackTable) {
        uint32_t table[kStackTable];
        return last_by_kmp(s, n, sub, m, table);
    }
    uint32_t *table = nullptr;
    if (rtl::get_vm(m * static_cast<uint32_t>(sizeof(uint32_t)), &table) != kSuccess)
        return last_by_comparison(s, n, sub, m);
    int32_t found = last_by_kmp(s, n, sub, m, table);
    for_deallocate(table);
    return found;
}

int32_t index_forward(const char *s, int32_t ls, const char *sub, int32_t lsub) {
    return index_of(bytes(s), length_of(ls), bytes(sub), length_of(lsub)) + 1;
}

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_index(const char *s, int32_t ls, const char *sub, int32_t lsub) {
    return index_forward(s, ls, sub, lsub);
}
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_index_ssll(const char *s, const char *sub, int32_t ls, int32_t lsub) {
    return index_forward(s, ls, sub, lsub);
}
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_index_back(const char *s, int32_t ls, const char *sub, int32_t lsub) {
    return index_back(bytes(s), length_of(ls), bytes(sub), length_of(lsub));
}
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_f90_index(const char *s, int32_t ls, const char *sub, int32_t lsub,
                                                    int32_t back) {
    return back != 0 ? for_index_back(s, ls, sub, lsub) : index_forward(s, ls, sub, lsub);
}
