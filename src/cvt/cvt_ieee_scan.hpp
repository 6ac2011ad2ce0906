// The meeting point of the two halves of reading a real field: the
// scanners turn the text into significant digits and a decimal exponent,
// the conversion (cvt_ieee_input.cpp) turns those into the IEEE value.
// The full scan takes every field form (cvt_ieee_scan.cpp); the short scan
// of the common form is inline in cvt_ieee_scan_plain.hpp, so that the
// readers make no call for it.
#pragma once
#include <cstdint>

#include "cvt/cvt_ieee_exact.hpp"

namespace tvkrmd::cvt::ieee_in {

// Significant digits a field keeps; later ones are dropped (the value is
// truncated to this many digits), but a nonzero one among them still puts
// the value above the kept digits when it is rounded, so that a truncated
// field never reads as an exact tie.
inline constexpr int kMaxDigits = 27;

// What the full scan found.
struct Decimal {
    uint64_t head = 0;    // the first 19 significant digits kept
    uint64_t tail = 0;    // the next ones, up to 27 in all
    int kept = 0;         // how many digits were kept
    exact::u128 w = 0;    // all of them, once the scan is done
    int64_t q = 0;        // value = w x 10^q
    bool negative = false;
    bool dropped_nonzero = false;   // a digit past the 27th was not zero
    bool exp_out_of_range = false;  // more than four significant exponent digits
    bool exp_negative = false;
    uint32_t special = 0;           // kReadNaN or kReadInfinity
};

// What the short scan found: value = w x 10^q, w of `kept` digits (none
// for zero) with no leading zero, written in [first, last) (a point may
// sit among them).
struct Plain {
    uint64_t w;
    int64_t q;
    int kept;
    bool negative;
    const char *first;
    const char *last;
};

// The syntax of a real field, every form the flags allow. Returns the
// reader status of the syntax alone (0 or 3) and the position after the
// last character consumed.
uint32_t scan(const char *text, int32_t len, int32_t k, int32_t d, uint32_t flags, Decimal &dec,
              int32_t &consumed);

}  // namespace tvkrmd::cvt::ieee_in
