// Power-of-ten tables of the IEEE conversions.
#include "cvt/cvt_ieee_exact.hpp"

namespace tvkrmd::cvt::exact {

const Pow10 kPow10Table[kPow10Max - kPow10Min + 1] = {
#include "cvt/cvt_ieee_pow10.inc"
};

const double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace tvkrmd::cvt::exact
