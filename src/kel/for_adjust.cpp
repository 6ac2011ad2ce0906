// ADJUSTL, ADJUSTR, TRIM and LEN_TRIM. The adjusted string has the length of
// the argument; at most the result length given is stored, so a short result
// is never overrun. The result may be the argument itself (S = ADJUSTL(S)).
#include <cstring>

#include "kel/string_scan.hpp"
#include "tvkrmd/character.h"

namespace tvkrmd::kel {
namespace {

inline uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// Stores the first `room` characters of: `count` characters from text at
// `at`, with `lead` blanks before them and `trail` blanks after them.
void store_adjusted(char *r, uint32_t room, uint32_t lead, const char *text, uint32_t count, uint32_t trail) {
    uint32_t blanks = smaller(lead, room);
    uint32_t copied = smaller(count, room - blanks);
    // The text moves first: it may lie where the blanks go.
    if (copied != 0) std::memmove(r + blanks, text, copied);
    if (blanks != 0) std::memset(r, ' ', blanks);
    uint32_t tail = smaller(trail, room - blanks - copied);
    if (tail != 0) std::memset(r + blanks + copied, ' ', tail);
}

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

TVKRMD_API void TVKRMD_CALLEE_POPS for_adjustl(char *r, int32_t lr, const char *s, int32_t ls) {
    uint32_t n = length_of(ls);
    uint32_t lead = first_not(bytes(s), n, ' ');
    store_adjusted(r, smaller(length_of(lr), n), 0, s + lead, n - lead, lead);
}

TVKRMD_API void TVKRMD_CALLEE_POPS for_adjustr(char *r, int32_t lr, const char *s, int32_t ls) {
    uint32_t n = length_of(ls);
    uint32_t kept = trimmed_length(bytes(s), n, ' ');
    store_adjusted(r, smaller(length_of(lr), n), n - kept, s, kept, 0);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_trim(char *r, int32_t lr, const char *s, int32_t ls) {
    uint32_t stored = smaller(trimmed_length(bytes(s), length_of(ls), ' '), length_of(lr));
    if (stored != 0) std::memmove(r, s, stored);
    return static_cast<int32_t>(stored);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_len_trim(const char *s, int32_t ls) {
    return static_cast<int32_t>(trimmed_length(bytes(s), length_of(ls), ' '));
}
