// SCAN and VERIFY: the first or, with BACK=, the last character of a string
// that is (SCAN) or is not (VERIFY) in a set, as a 1-based position.
#include "kel/string_scan.hpp"
#include "kel/string_search.hpp"
#include "tvkrmd/character.h"

namespace tvkrmd::kel {
namespace {

// The last character whose membership in set is `member`, walking from the end.
int32_t last_with_membership(const char *s, int32_t ls, const char *set, int32_t lset, bool member) {
    ByteSet members = make_set(bytes(set), length_of(lset));
    const unsigned char *p = bytes(s);
    for (uint32_t i = length_of(ls); i-- > 0;)
        if (members.has(p[i]) == member) return static_cast<int32_t>(i + 1);
    return 0;
}

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_scan_back(const char *s, int32_t ls, const char *set, int32_t lset) {
    return last_with_membership(s, ls, set, lset, true);
}
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_verify_back(const char *s, int32_t ls, const char *set, int32_t lset) {
    return last_with_membership(s, ls, set, lset, false);
}
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_f90_scan(const char *s, int32_t ls, const char *set, int32_t lset,
                                                   int32_t back) {
    if (back != 0) return for_scan_back(s, ls, set, lset);
    return search_set(bytes(s), length_of(ls), bytes(set), length_of(lset)) + 1;
}
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_f90_verify(const char *s, int32_t ls, const char *set, int32_t lset,
                                                     int32_t back) {
    if (back != 0) return for_verify_back(s, ls, set, lset);
    return verify_set(bytes(s), length_of(ls), bytes(set), length_of(lset)) + 1;
}
