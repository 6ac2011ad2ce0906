// The IEEE and integer writers with random values, widths, digit counts,
// exponent digits, scale factors and flags. A writer fills exactly its
// field: every one of the w bytes is written (or, on an argument error, none
// is), and the guard bytes on both sides stay untouched.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.hpp"
#include "tvkrmd/cvt_ieee.h"
#include "tvkrmd/cvt_integer.h"

using tvkrmd::fuzz::finding;
using tvkrmd::fuzz::Input;

namespace {

constexpr unsigned char kGuard = 0xA5;  // never part of a written field
constexpr size_t kGuardBytes = 32;

struct Field {
    std::vector<unsigned char> bytes;
    int32_t width;
    explicit Field(int32_t w) : bytes(size_t(w > 0 ? w : 0) + 2 * kGuardBytes, kGuard), width(w) {}
    char *at() { return reinterpret_cast<char *>(bytes.data() + kGuardBytes); }

    // written: the writer reported that it wrote the field.
    void check(bool written) const {
        const size_t w = size_t(width > 0 ? width : 0);
        for (size_t i = 0; i < kGuardBytes; ++i)
            if (bytes[i] != kGuard || bytes[kGuardBytes + w + i] != kGuard) finding("a guard byte was overwritten");
        for (size_t i = 0; i < w; ++i) {
            const bool touched = bytes[kGuardBytes + i] != kGuard;
            if (touched != written) finding(written ? "a byte of the field was not written" : "a refused field was written");
        }
    }
};

bool ieee_wrote(uint32_t r) { return r != CVT_IEEE_BAD_ARGUMENT; }
bool integer_wrote(uint32_t r) { return r == TVKRMD_CVT_SUCCESS || r == TVKRMD_CVT_OUTPUT_OVERFLOW; }

void write_ieee(Input &in, bool single, int32_t width) {
    const int32_t scale = in.range(-12, 12);
    const int32_t digits = in.range(-1, 40);
    const int32_t limit = in.range(0, 12);
    const int32_t exp_digits = in.range(-1, 6);
    uint32_t flags = in.u32();
    if (in.byte() & 1) flags &= 0x100FFFu;
    Field f(width);
    uint32_t r;
    if (single) {
        float v;
        in.bytes(&v, sizeof v);
        r = cvt_ieee_s_to_text(&v, width, scale, digits, limit, exp_digits, flags, f.at());
    } else {
        double v;
        in.bytes(&v, sizeof v);
        r = cvt_ieee_t_to_text(&v, width, scale, digits, limit, exp_digits, flags, f.at());
    }
    f.check(ieee_wrote(r) && width > 0);
}

void write_integer(Input &in, uint8_t which, int32_t width) {
    const int32_t min_digits = in.range(-1, 40);
    const int32_t radix = in.range(0, 17);
    uint32_t flags = in.byte() & 1 ? in.u32() : in.range(0, 16);
    const uint32_t lo = in.u32(), hi = in.u32();
    unsigned char data[16];
    in.bytes(data, sizeof data);
    const int32_t data_length = in.range(-1, 16);
    Field f(width);
    uint32_t r = 0;
    switch (which % 8) {
        case 0: r = cvt_integer_to_text(int32_t(lo), width, min_digits, flags, f.at()); break;
        case 1: r = cvt_integer64_to_text(lo, int32_t(hi), width, min_digits, flags, f.at()); break;
        case 2: r = cvt_unsigned_to_text(lo, width, radix, min_digits, f.at()); break;
        case 3: r = cvt_unsigned64_to_text(lo, hi, width, radix, min_digits, f.at()); break;
        case 4: r = cvt_boolean_to_text(int32_t(lo), width, flags, f.at()); break;
        case 5: r = cvt_boolean64_to_text(lo, hi, width, flags, f.at()); break;
        case 6: r = cvt_data_to_text(data, width, data_length, radix, min_digits, f.at()); break;
        case 7: r = cvt_data64_to_text(data, width, data_length, radix, min_digits, f.at()); break;
    }
    f.check(integer_wrote(r) && width > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t which = in.byte();
    // Mostly fields of ordinary widths, sometimes wide or negative ones.
    const uint8_t w = in.byte();
    const int32_t width = w < 0xF0 ? int32_t(w % 90) : (w < 0xFE ? int32_t(w) * 4 : -int32_t(w & 1) - 1);
    if (which & 0x80)
        write_ieee(in, (which & 0x40) != 0, width);
    else
        write_integer(in, which, width);
    return 0;
}
