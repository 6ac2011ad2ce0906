// Shortcuts for the conversions the unformatted transfer makes most, taken
// when the value is a normal number on both sides: the ZEP F and G formats
// hold the same bits as IEEE single and double with the exponent two higher,
// and ZEP D holds an IEEE double's bits with three more fraction bits. Every
// other case (zero, specials, denormals, the range ends, ZEP D rounding in
// the other modes) goes the general way. A shortcut returns false when it
// does not apply.
#pragma once
#include "cvt/cvt_float_engine.hpp"

namespace tvkrmd::cvt::foreign {

template <Format From, Format To>
inline bool convert_fast(const void *, uint32_t, bool, void *) {
    return false;
}

// IEEE exponent fields 1..253 (single) and 1..2045 (double) are ZEP fields
// 3..255 and 3..2047.
template <>
inline bool convert_fast<Format::IeeeSingle, Format::ZepF>(const void *in, uint32_t, bool big, void *out) {
    const uint64_t bits = load_bits<Format::IeeeSingle>(in, big);
    const uint32_t e = (bits >> 23) & 0xFF;
    if (e == 0 || e > 253) return false;
    store_bits<Format::ZepF>(out, bits + (2ull << 23), false);
    return true;
}

template <>
inline bool convert_fast<Format::IeeeDouble, Format::ZepG>(const void *in, uint32_t, bool big, void *out) {
    const uint64_t bits = load_bits<Format::IeeeDouble>(in, big);
    const uint32_t e = (bits >> 52) & 0x7FF;
    if (e == 0 || e > 2045) return false;
    store_bits<Format::ZepG>(out, bits + (2ull << 52), false);
    return true;
}

template <>
inline bool convert_fast<Format::ZepF, Format::IeeeSingle>(const void *in, uint32_t, bool big, void *out) {
    const uint64_t bits = load_bits<Format::ZepF>(in, false);
    if (((bits >> 23) & 0xFF) < 3) return false;
    store_bits<Format::IeeeSingle>(out, bits - (2ull << 23), big);
    return true;
}

template <>
inline bool convert_fast<Format::ZepG, Format::IeeeDouble>(const void *in, uint32_t, bool big, void *out) {
    const uint64_t bits = load_bits<Format::ZepG>(in, false);
    if (((bits >> 52) & 0x7FF) < 3) return false;
    store_bits<Format::IeeeDouble>(out, bits - (2ull << 52), big);
    return true;
}

// ZEP D exponents 1..255 are IEEE fields 895..1149: always normal, exact
// from IEEE (three zero bits appended).
template <>
inline bool convert_fast<Format::IeeeDouble, Format::ZepD>(const void *in, uint32_t, bool big, void *out) {
    const uint64_t bits = load_bits<Format::IeeeDouble>(in, big);
    const uint64_t e = (bits >> 52) & 0x7FF;
    if (e < 1022 - 127 || e > 1022 + 127) return false;
    const uint64_t zep = (bits & (1ull << 63)) | (e - 1022 + 128) << 55 | (bits & 0xFFFFFFFFFFFFFull) << 3;
    store_bits<Format::ZepD>(out, zep, false);
    return true;
}

// ZEP D to IEEE double under round to nearest even: the three extra bits are
// rounded off the combined exponent and fraction, so that a carry out of the
// fraction raises the exponent (never past 1150, far from overflow).
template <>
inline bool convert_fast<Format::ZepD, Format::IeeeDouble>(const void *in, uint32_t mode, bool big, void *out) {
    if (mode != kRoundNearest) return false;
    const uint64_t bits = load_bits<Format::ZepD>(in, false);
    const uint64_t e = (bits >> 55) & 0xFF;
    if (e == 0) return false;
    const uint64_t f = bits & 0x7FFFFFFFFFFFFFull;
    uint64_t ieee = (e - 128 + 1022) << 52 | f >> 3;
    const uint64_t dropped = f & 7;
    ieee += (dropped > 4 || (dropped == 4 && (ieee & 1))) ? 1 : 0;
    store_bits<Format::IeeeDouble>(out, (bits & (1ull << 63)) | ieee, big);
    return true;
}

}  // namespace tvkrmd::cvt::foreign
