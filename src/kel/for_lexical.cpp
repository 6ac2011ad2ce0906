// LLT, LLE, LGT and LGE: blank-padded comparison of signed 8-bit codes, in
// the argument orders slsl and ssll, with -1 / 0 results and the _msf forms'
// 1 / 0.
#include "kel/string_order.hpp"
#include "tvkrmd/character.h"

namespace tvkrmd::kel {
namespace {

int lexical(const char *s1, int32_t l1, const char *s2, int32_t l2) {
    return padded_order<true>(bytes(s1), length_of(l1), bytes(s2), length_of(l2), ' ');
}

inline int32_t fortran_true(bool b) { return b ? -1 : 0; }

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

// One line per entry: the relation and the truth value of its form.
#define TVKRMD_LEXICAL(name, rel, truth) \
    TVKRMD_API int32_t TVKRMD_CALLEE_POPS name(const char *s1, int32_t l1, const char *s2, int32_t l2) { \
        return truth(lexical(s1, l1, s2, l2) rel 0); \
    }
#define TVKRMD_LEXICAL_SSLL(name, rel, truth) \
    TVKRMD_API int32_t TVKRMD_CALLEE_POPS name(const char *s1, const char *s2, int32_t l1, int32_t l2) { \
        return truth(lexical(s1, l1, s2, l2) rel 0); \
    }
#define TVKRMD_MSF_TRUE(b) static_cast<int32_t>(b)

TVKRMD_LEXICAL(for_llt, <, fortran_true)
TVKRMD_LEXICAL(for_lle, <=, fortran_true)
TVKRMD_LEXICAL(for_lgt, >, fortran_true)
TVKRMD_LEXICAL(for_lge, >=, fortran_true)
TVKRMD_LEXICAL_SSLL(for_llt_ssll, <, fortran_true)
TVKRMD_LEXICAL_SSLL(for_lle_ssll, <=, fortran_true)
TVKRMD_LEXICAL_SSLL(for_lgt_ssll, >, fortran_true)
TVKRMD_LEXICAL_SSLL(for_lge_ssll, >=, fortran_true)
TVKRMD_LEXICAL(for_llt_msf_slsl, <, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL(for_lle_msf_slsl, <=, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL(for_lgt_msf_slsl, >, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL(for_lge_msf_slsl, >=, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL_SSLL(for_llt_msf_ssll, <, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL_SSLL(for_lle_msf_ssll, <=, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL_SSLL(for_lgt_msf_ssll, >, TVKRMD_MSF_TRUE)
TVKRMD_LEXICAL_SSLL(for_lge_msf_ssll, >=, TVKRMD_MSF_TRUE)
