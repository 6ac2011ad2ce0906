// Helpers of the mathematics tests: bit patterns, complex values from the
// register-pair results, and the child environment for reports.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "support/child_process.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::test {

inline uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}
inline uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}
inline float f32(uint32_t b) {
    float x;
    std::memcpy(&x, &b, 4);
    return x;
}
inline double f64(uint64_t b) {
    double x;
    std::memcpy(&x, &b, 8);
    return x;
}

inline tvkrmd_complex8 c8(uint64_t register_pair) { return tvkrmd_c8_from_bits(register_pair); }

// A child environment without the switches that change how a report ends.
inline ChildOptions clean_report_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

// The bytes of a report in the first format.
inline std::string severe_line(int number, const std::string &text) {
    return "forrtl: severe (" + std::to_string(number) + "): " + text + "\r\n";
}

// The bytes of a math error report (the second format, MATH class).
inline std::string math_report(int number, const std::string &text) {
    return "\r\nrun-time error M" + std::to_string(number) + ": MATH\r\n-" + text + "\r\n";
}

}  // namespace tvkrmd::test
