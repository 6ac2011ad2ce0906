// RAN and RANDU: generators whose whole state is the caller's seed
// variables, updated in place.
#include <bit>

#include "tvkrmd/random.h"

namespace tvkrmd::portlib {
namespace {

// 4.6566129e-10, slightly above 2^-31.
const double kRanduScale = std::bit_cast<double>(0x3E000000018D4EBCull);
// The largest single-precision value below 1.
const float kBelowOne = std::bit_cast<float>(0x3F7FFFFFu);

// RANDU's step on v = (i1 << 16) | i2. Both branches keep 31 bits, and a
// value that rounds up to 1.0 in single precision (v within about 80 of
// 2^31) becomes the largest value below it, so x stays in [0, 1).
float randu(int16_t *i1, int16_t *i2) {
    uint32_t v = (static_cast<uint32_t>(static_cast<uint16_t>(*i1)) << 16) | static_cast<uint16_t>(*i2);
    if (static_cast<uint16_t>(*i2) == 0)
        v = (((v + 0x10000u) & 0xFFFF0000u) + 3u) & 0x7FFFFFFFu;
    else
        v = (v * 65539u) & 0x7FFFFFFFu;
    float x = static_cast<float>(static_cast<double>(v) * kRanduScale);
    if (x >= 1.0f) x = kBelowOne;
    *i2 = static_cast<int16_t>(v & 0xFFFFu);
    *i1 = static_cast<int16_t>(v >> 16);
    return x;
}

}  // namespace
}  // namespace tvkrmd::portlib

TVKRMD_API double for_ran_(uint32_t *seed) {
    *seed = *seed * 69069u + 1u;
    return static_cast<double>(*seed >> 8) * 0x1p-24;
}

TVKRMD_API void for_randu_(int16_t *i1, int16_t *i2, float *x) { *x = tvkrmd::portlib::randu(i1, i2); }

TVKRMD_API float for_iran2_(int16_t *i1, int16_t *i2) { return tvkrmd::portlib::randu(i1, i2); }
