// The C mathematics library as the mathematics entries call it. While no
// exception may trap (the usual state) the function is called directly, so
// the checked entries cost little more than the bare call; once a control
// word that unmasks exceptions has been set, the call goes through the
// platform's held call (platform.hpp). A trap that arrives anyway, from a
// control word set behind the platform's back, reaches the exception filter
// with the library operation recorded, which lets it resume.
#pragma once
#include <cmath>

#include "platform/platform.hpp"

namespace tvkrmd::platform {

// The function itself, with no holding. sinh, tanh and log10 are taken in
// extended precision and rounded once: the double versions of the C library
// are up to 2 ulps off, the rounded extended result within 0.501.
inline double math_call_direct(MathFunction function, double x, double y) {
    switch (function) {
        case MathFunction::Sqrt: return std::sqrt(x);
        case MathFunction::Sin: return std::sin(x);
        case MathFunction::Cos: return std::cos(x);
        case MathFunction::Tan: return std::tan(x);
        case MathFunction::Asin: return std::asin(x);
        case MathFunction::Acos: return std::acos(x);
        case MathFunction::Atan: return std::atan(x);
        case MathFunction::Atan2: return std::atan2(x, y);
        case MathFunction::Sinh: return double(std::sinh(static_cast<long double>(x)));
        case MathFunction::Cosh: return std::cosh(x);
        case MathFunction::Tanh: return double(std::tanh(static_cast<long double>(x)));
        case MathFunction::Exp: return std::exp(x);
        case MathFunction::Log: return std::log(x);
        case MathFunction::Log10: return double(std::log10(static_cast<long double>(x)));
        case MathFunction::Pow: return std::pow(x, y);
        case MathFunction::Fmod: return std::fmod(x, y);
        case MathFunction::Log1p: return std::log1p(x);
    }
    return std::nan("");
}

inline double math_call(MathFunction function, double x, double y) {
    if (fp_traps_may_be_unmasked()) [[unlikely]]
        return math_call_held(function, x, y);
    return math_call_direct(function, x, y);
}

}  // namespace tvkrmd::platform
