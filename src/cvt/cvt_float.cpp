// The exported conversions between IEEE and the ZEP, IBM and Cray formats,
// and the choice of routine for an unformatted item.
#include "tvkrmd/cvt_float.h"

#include "cvt/cvt_float_convert.hpp"

// Each exported name gets a plain routine (options by value) and its twin
// with a trailing underscore (options by reference).
#define TVKRMD_CVT_FLOAT_ENTRY(name, from, to)                                                   \
    TVKRMD_API uint32_t name(const void *in, uint32_t options, void *out) {                      \
        return convert<from, to>(in, options, out);                                              \
    }                                                                                            \
    TVKRMD_API uint32_t name##_(const void *in, const uint32_t *options, void *out) {            \
        return convert<from, to>(in, *options, out);                                             \
    }

using tvkrmd::cvt::foreign::convert;
using tvkrmd::cvt::foreign::Format;

// Each line defines two exported functions, the named one and its underscore twin, both running
// convert with the source format first and the destination second. The twin reads *options
// unconditionally, so its pointer must not be null. Only the by-value functions go into the tables
// below.
TVKRMD_CVT_FLOAT_ENTRY(cvt_zep_f_to_ieee_single, Format::ZepF, Format::IeeeSingle)
TVKRMD_CVT_FLOAT_ENTRY(cvt_zep_d_to_ieee_double, Format::ZepD, Format::IeeeDouble)
TVKRMD_CVT_FLOAT_ENTRY(cvt_zep_g_to_ieee_double, Format::ZepG, Format::IeeeDouble)
TVKRMD_CVT_FLOAT_ENTRY(cvt_zep_h_to_ieee_double, Format::ZepH, Format::IeeeDouble)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_single_to_zep_f, Format::IeeeSingle, Format::ZepF)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_double_to_zep_d, Format::IeeeDouble, Format::ZepD)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_double_to_zep_g, Format::IeeeDouble, Format::ZepG)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_double_to_zep_h, Format::IeeeDouble, Format::ZepH)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ibm_short_to_ieee_single, Format::IbmShort, Format::IeeeSingle)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ibm_long_to_ieee_double, Format::IbmLong, Format::IeeeDouble)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_single_to_ibm_short, Format::IeeeSingle, Format::IbmShort)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_double_to_ibm_long, Format::IeeeDouble, Format::IbmLong)
TVKRMD_CVT_FLOAT_ENTRY(cvt_cray_to_ieee_single, Format::Cray, Format::IeeeSingle)
TVKRMD_CVT_FLOAT_ENTRY(cvt_cray_to_ieee_double, Format::Cray, Format::IeeeDouble)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_single_to_cray, Format::IeeeSingle, Format::Cray)
TVKRMD_CVT_FLOAT_ENTRY(cvt_ieee_double_to_cray, Format::IeeeDouble, Format::Cray)

#undef TVKRMD_CVT_FLOAT_ENTRY

namespace tvkrmd::cvt::foreign {

// Reading: the file holds the CONVERT format (IEEE for none), memory the
// class's format. Writing is the reverse. Rows are memory classes 0..5,
// columns CONVERT codes 0..6.
constexpr int kClasses = 6;
// Unsigned like the convert_code it bounds, so one upper-limit test is enough for a code; the
// signed memory class also needs a test against zero.
constexpr uint32_t kCodes = 7;

// Cells left out of an initializer are null. Classes 0 to 2 hold ZEP F, D and G in memory, so only
// column 0, an IEEE file, has a routine; class 3 has none. Classes 4 and 5 are IEEE single and
// double, so their column 0 is null because file and memory agree. For example, class 5 with code
// 3 gives cvt_ibm_long_to_ieee_double.
const FloatConvertFn kReaders[kClasses][kCodes] = {
    {cvt_ieee_single_to_zep_f},
    {cvt_ieee_double_to_zep_d},
    {cvt_ieee_double_to_zep_g},
    {},
    {nullptr, cvt_zep_f_to_ieee_single, cvt_zep_f_to_ieee_single, cvt_ibm_short_to_ieee_single, nullptr,
     cvt_zep_f_to_ieee_single, cvt_zep_f_to_ieee_single},
    {nullptr, cvt_zep_g_to_ieee_double, cvt_zep_d_to_ieee_double, cvt_ibm_long_to_ieee_double,
     cvt_cray_to_ieee_double, cvt_zep_d_to_ieee_double, cvt_zep_g_to_ieee_double},
};

// Must mirror kReaders cell by cell, each routine converting the opposite way, or data written
// under a code would not read back under it. Class 5 with code 3 gives cvt_ieee_double_to_ibm_long
// here.
const FloatConvertFn kWriters[kClasses][kCodes] = {
    {cvt_zep_f_to_ieee_single},
    {cvt_zep_d_to_ieee_double},
    {cvt_zep_g_to_ieee_double},
    {},
    {nullptr, cvt_ieee_single_to_zep_f, cvt_ieee_single_to_zep_f, cvt_ieee_single_to_ibm_short, nullptr,
     cvt_ieee_single_to_zep_f, cvt_ieee_single_to_zep_f},
    {nullptr, cvt_ieee_double_to_zep_g, cvt_ieee_double_to_zep_d, cvt_ieee_double_to_ibm_long,
     cvt_ieee_double_to_cray, cvt_ieee_double_to_zep_d, cvt_ieee_double_to_zep_g},
};

// A null result has to be tested before the call. It does not tell the cases apart: class 4 gives
// null for code 0, where the formats agree, for code 4, which has no routine in that row, and for
// codes of 7 or more.
FloatConvertFn float_reader(uint32_t convert_code, int memory_class) {
    if (memory_class < 0 || memory_class >= kClasses || convert_code >= kCodes) return nullptr;
    return kReaders[memory_class][convert_code];
}

// Takes the same arguments and gives null for the same pairs as float_reader, since both tables
// have their empty cells in the same places.
FloatConvertFn float_writer(uint32_t convert_code, int memory_class) {
    if (memory_class < 0 || memory_class >= kClasses || convert_code >= kCodes) return nullptr;
    return kWriters[memory_class][convert_code];
}

}  // namespace tvkrmd::cvt::foreign
