// The sixteen exported foreign-format conversions with their twins and the
// formats they connect, for tests and sweeps that run them all.
#pragma once
#include <cstdint>

#include "float_model.hpp"
#include "tvkrmd/cvt_float.h"

namespace tvkrmd::test {

struct FloatRoutine {
    const char *name;
    uint32_t (*plain)(const void *, uint32_t, void *);
    uint32_t (*by_reference)(const void *, const uint32_t *, void *);
    float_model::Fmt from;
    float_model::Fmt to;
};

#define TVKRMD_FLOAT_ROUTINE(name, from, to) {#name, name, name##_, float_model::Fmt::from, float_model::Fmt::to}

inline constexpr FloatRoutine kFloatRoutines[] = {
    TVKRMD_FLOAT_ROUTINE(cvt_zep_f_to_ieee_single, ZepF, IeeeS),
    TVKRMD_FLOAT_ROUTINE(cvt_zep_d_to_ieee_double, ZepD, IeeeD),
    TVKRMD_FLOAT_ROUTINE(cvt_zep_g_to_ieee_double, ZepG, IeeeD),
    TVKRMD_FLOAT_ROUTINE(cvt_zep_h_to_ieee_double, ZepH, IeeeD),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_single_to_zep_f, IeeeS, ZepF),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_double_to_zep_d, IeeeD, ZepD),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_double_to_zep_g, IeeeD, ZepG),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_double_to_zep_h, IeeeD, ZepH),
    TVKRMD_FLOAT_ROUTINE(cvt_ibm_short_to_ieee_single, IbmS, IeeeS),
    TVKRMD_FLOAT_ROUTINE(cvt_ibm_long_to_ieee_double, IbmL, IeeeD),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_single_to_ibm_short, IeeeS, IbmS),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_double_to_ibm_long, IeeeD, IbmL),
    TVKRMD_FLOAT_ROUTINE(cvt_cray_to_ieee_single, Cray, IeeeS),
    TVKRMD_FLOAT_ROUTINE(cvt_cray_to_ieee_double, Cray, IeeeD),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_single_to_cray, IeeeS, Cray),
    TVKRMD_FLOAT_ROUTINE(cvt_ieee_double_to_cray, IeeeD, Cray),
};

#undef TVKRMD_FLOAT_ROUTINE

// The rounding choices of the options word: none (the default) and each bit.
inline constexpr uint32_t kFloatRoutineRoundings[] = {0x0, 0x1, 0x2, 0x4, 0x8, 0x10};

}  // namespace tvkrmd::test
