// IEEE output fields: the choice among the E, D, EN, ES, F and G forms and
// the layout of digits, point, sign and exponent in a fixed-width field.
// Digits come from the generator of cvt_ieee_digits.cpp; digits it reports as
// trailing zeros are written here, so no field needs more than the
// generator's fixed buffer, whatever w, d and e are.
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::cvt {
namespace {

// The value being written, in its own precision.
struct Value {
    bool single;
    double d;
    float f;

    uint64_t bits64() const {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    }
    uint32_t bits32() const {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    int value_class() const {
        int bexp, cls;
        bool frac;
        if (single) {
            uint32_t b = bits32();
            bexp = (b >> 23) & 0xFF;
            frac = b & 0x7FFFFF;
            cls = bexp == 0xFF ? (frac ? 0 : kClassInfinity) : bexp ? kClassNormal : frac ? kClassDenormal : kClassZero;
        } else {
            uint64_t b = bits64();
            bexp = (b >> 52) & 0x7FF;
            frac = b & ((1ULL << 52) - 1);
            cls = bexp == 0x7FF ? (frac ? 0 : kClassInfinity) : bexp ? kClassNormal : frac ? kClassDenormal : kClassZero;
        }
        return cls;
    }
    bool negative() const { return single ? (bits32() >> 31) : (bits64() >> 63); }
};

uint32_t digits(const Value &v, int64_t limit, int64_t count, uint32_t flags, char *buf, DigitString &ds) {
    int32_t lim = limit > INT32_MAX ? INT32_MAX : static_cast<int32_t>(limit);
    int32_t cnt = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    flags |= kDigSpecial;
    return v.single ? ieee_s_digits(v.bits32(), lim, cnt, flags, buf, ds)
                    : ieee_t_digits(v.bits64(), lim, cnt, flags, buf, ds);
}

uint32_t overflow(char *out, int32_t w) {
    std::memset(out, '*', static_cast<size_t>(w));
    return CVT_IEEE_OVERFLOW;
}

// Blanks over a field: word stores for the usual short field, the library
// beyond.
inline void blank_field(char *dst, size_t n) {
    const uint64_t eight = 0x2020202020202020ULL;
    if (n > 32) {
        std::memset(dst, ' ', n);
    } else if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(dst + i, &eight, 8);
        std::memcpy(dst + n - 8, &eight, 8);
    } else if (n >= 4) {
        // Overlapping stores rather than a byte loop, which the compiler
        // would turn into a library call.
        std::memcpy(dst, &eight, 4);
        std::memcpy(dst + n - 4, &eight, 4);
    } else if (n >= 2) {
        std::memcpy(dst, &eight, 2);
        std::memcpy(dst + n - 2, &eight, 2);
    } else if (n == 1) {
        dst[0] = ' ';
    }
}

// Copies n bytes between buffers that do not overlap: overlapping word
// copies for up to 32 bytes, the library beyond.
inline void copy_short(char *dst, const char *src, size_t n) {
    if (n > 32) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(dst + i, src + i, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}

// Short runs of one character: most are a few bytes, often none.
inline char *repeat(char *dst, char c, int64_t n) {
    if (n > 16) {
        std::memset(dst, c, static_cast<size_t>(n));
        return dst + n;
    }
    for (int64_t i = 0; i < n; ++i) dst[i] = c;
    return dst + n;
}

// Copies digits [from, from + len) of the digit string, zeros outside it.
char *emit_padded(char *dst, const char *buf, const DigitString &ds, int64_t from, int64_t len) {
    int64_t end = from + len;
    int64_t lo = from < 0 ? 0 : from;
    int64_t hi = end < ds.count ? end : ds.count;
    if (lo >= hi) return repeat(dst, '0', len);
    dst = repeat(dst, '0', lo - from);
    copy_short(dst, buf + lo, static_cast<size_t>(hi - lo));
    dst += hi - lo;
    return repeat(dst, '0', end - hi);
}

// The same; most runs lie inside the digits at hand.
inline char *emit(char *dst, const char *buf, const DigitString &ds, int64_t from, int64_t len) {
    if (from >= 0 && len >= 0 && from + len <= ds.count) {
        copy_short(dst, buf + from, static_cast<size_t>(len));
        return dst + len;
    }
    return emit_padded(dst, buf, ds, from, len);
}

// "NaN" or "[-]Infinity", left-justified after one blank (none under 0x100).
uint32_t write_special(bool nan, bool neg, int32_t w, uint32_t flags, char *out) {
    const char *text = nan ? "NaN" : "Infinity";
    int len = nan ? 3 : 8;
    bool minus = !nan && neg;
    int lead = (flags & CVT_IEEE_OUT_MINIMAL) ? 0 : 1;
    // A field too narrow for the text is an overflow like any other, so that
    // the caller reports it.
    if (lead + minus + len > w) return overflow(out, w);
    blank_field(out, static_cast<size_t>(w));
    char *p = out + lead;
    if (minus) *p++ = '-';
    std::memcpy(p, text, len);
    return nan ? CVT_IEEE_NAN_WRITTEN : CVT_IEEE_INFINITY_WRITTEN;
}

// The shape of an exponent-form field, shared by both layouts: whether the
// exponent letter is written, the exponent digit count, the sign, the
// length of the text and where it starts. False when the field overflows.
struct ExponentPlan {
    uint64_t magnitude;  // |written exponent|
    int64_t e;           // exponent digits
    bool letter;
    bool sign;
    bool lead_zero;
    int64_t width;       // columns the field occupies (less than w when minimal)
    int64_t start;       // column of the first character of the text
};

bool plan_exponent(int64_t X, int64_t k, int64_t d, bool neg, bool is_zero, int32_t w, int64_t e, uint32_t flags,
                   ExponentPlan &plan) {
    plan.magnitude = X < 0 ? static_cast<uint64_t>(-X) : static_cast<uint64_t>(X);
    int m = 1;
    for (uint64_t t = plan.magnitude; t >= 10; t /= 10) ++m;
    plan.letter = true;
    if (!(flags & CVT_IEEE_OUT_EXP_DIGITS)) {
        if (e == 0 && m >= 3) plan.letter = false;
        if (e < m) e = m < 2 ? 2 : m;
    } else if (e < m) {
        return false;
    }
    if (k > 0 && k > d + 1) return false;
    plan.e = e;
    plan.sign = neg || (flags & CVT_IEEE_OUT_PLUS);
    const int64_t len = e + d + 2 + plan.sign + (k > 0) + plan.letter;
    if (len > w) return false;
    plan.width = w;
    if (flags & CVT_IEEE_OUT_MINIMAL) plan.width = (is_zero && len < w) ? len + 1 : len;
    plan.lead_zero = k <= 0 && len + 1 <= plan.width;
    plan.start = plan.width - len - plan.lead_zero;
    return true;
}

// Blanks around the text, then the sign and leading zero; returns where the
// mantissa goes.
char *open_exponent_field(const ExponentPlan &plan, bool neg, int32_t w, char *out) {
    // Blanks before the field's text and, in a minimal field, after it.
    blank_field(out, static_cast<size_t>(plan.start));
    blank_field(out + plan.width, static_cast<size_t>(w - plan.width));
    char *p = out + plan.start;
    if (plan.sign) *p++ = neg ? '-' : '+';
    if (plan.lead_zero) *p++ = '0';
    return p;
}

// The letter, the exponent's sign and its digits.
void close_exponent_field(const ExponentPlan &plan, int64_t X, uint32_t flags, char *p) {
    if (plan.letter) *p++ = (flags & CVT_IEEE_OUT_LETTER_D) ? 'D' : 'E';
    *p++ = X < 0 ? '-' : '+';
    uint64_t ax = plan.magnitude;
    for (int64_t i = plan.e - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + ax % 10);
        ax /= 10;
    }
}

// The mantissa of an exponent form and its exponent: k > 0 gives k digits,
// the point and d - k + 1 digits; k <= 0 the point, -k zeros and d + k
// digits. X is the written exponent.
uint32_t layout_exponent(const char *buf, const DigitString &ds, int64_t X, int64_t k, int64_t d, bool neg,
                         bool is_zero, int32_t w, int64_t e, uint32_t flags, char *out) {
    ExponentPlan plan;
    if (!plan_exponent(X, k, d, neg, is_zero, w, e, flags, plan)) return overflow(out, w);
    char *p = open_exponent_field(plan, neg, w, out);
    if (k > 0) {
        p = emit(p, buf, ds, 0, k);
        *p++ = '.';
        p = emit(p, buf, ds, k, d - k + 1);
    } else {
        *p++ = '.';
        p = repeat(p, '0', -k);
        p = emit(p, buf, ds, 0, d + k);
    }
    close_exponent_field(plan, X, flags, p);
    return CVT_IEEE_OK;
}

// layout_exponent for P = d + 1 (k > 0) or d + k (k <= 0) nonzero digits held
// as one integer: the digits go straight into the field.
uint32_t layout_exponent_run(uint64_t digits, int64_t P, int64_t X, int64_t k, int64_t d, bool neg, int32_t w,
                             int64_t e, uint32_t flags, char *out) {
    ExponentPlan plan;
    if (!plan_exponent(X, k, d, neg, false, w, e, flags, plan)) return overflow(out, w);
    char *p = open_exponent_field(plan, neg, w, out);
    if (k > 0) {
        // All P digits one column to the right, then the first k moved back
        // over the point's column (ES and 1P: one digit, moved without a
        // library call).
        put_digit_run(digits, static_cast<int>(P), p + 1);
        if (k == 1)
            p[0] = p[1];
        else
            std::memmove(p, p + 1, static_cast<size_t>(k));
        p[k] = '.';
        p += P + 1;
    } else {
        *p++ = '.';
        p = repeat(p, '0', -k);
        put_digit_run(digits, static_cast<int>(P), p);
        p += P;
    }
    close_exponent_field(plan, X, flags, p);
    return CVT_IEEE_OK;
}

// Every exponent form needs the point, d digits and an exponent of at least a
// sign and a digit, so a field narrower than d + 3 overflows before any
// digit is generated.
bool exponent_field_too_narrow(int64_t d, int32_t w) { return d + 3 > w; }

uint32_t e_form(const Value &v, int32_t w, int64_t k, int64_t d, int32_t e, uint32_t flags, char *out) {
    if (d < 1 && k < 1) return overflow(out, w);
    int64_t P = k >= 1 ? d + 1 : d + k;
    if (P < 1 || exponent_field_too_narrow(d, w)) return overflow(out, w);
    uint64_t run;
    int n;
    if (!v.single && ieee_t_digits_fast(v.bits64(), static_cast<int>(P), run, n))
        return layout_exponent_run(run, P, n - k, k, d, v.negative(), w, e, flags, out);
    char buf[kDigitBufferSize];
    DigitString ds;
    uint32_t st = digits(v, P, 0, 0, buf, ds);
    if (st == kDigNaN || st == kDigInfinity) return write_special(st == kDigNaN, v.negative(), w, flags, out);
    if (st != kDigOk && st != kDigZero) return overflow(out, w);
    if (st == kDigZero) return layout_exponent(buf, ds, 0, 0, d, false, true, w, e, flags, out);
    return layout_exponent(buf, ds, ds.exponent - k, k, d, v.negative(), false, w, e, flags, out);
}

// EN: one to three digits before the point, d after it, an exponent that is a
// multiple of 3. The digits are generated truncated with room to spare and
// rounded once, at the position the exponent calls for.
uint32_t en_form(const Value &v, int32_t w, int64_t d, int32_t e, uint32_t flags, char *out) {
    if (exponent_field_too_narrow(d, w)) return overflow(out, w);
    char buf[kDigitBufferSize];
    DigitString ds;
    uint32_t st = digits(v, d + 4, 0, kDigTruncate, buf, ds);
    if (st == kDigNaN || st == kDigInfinity) return write_special(st == kDigNaN, v.negative(), w, flags, out);
    if (st != kDigOk && st != kDigZero) return overflow(out, w);
    if (st == kDigZero) return layout_exponent(buf, ds, 0, 0, d, false, true, w, e, flags, out);
    int64_t n = ds.exponent;
    int64_t j = ((n % 3) + 3) % 3;
    if (j == 0) j = 3;
    int64_t keep = j + d;
    if (keep < ds.count && buf[keep] >= '5') {
        int64_t i = keep - 1;
        while (i >= 0 && buf[i] == '9') buf[i--] = '0';
        if (i >= 0) {
            ++buf[i];
        } else {  // 9...9 rounded up to the next power of ten
            ++n;
            j = ((n % 3) + 3) % 3;
            if (j == 0) j = 3;
            keep = j + d;
            buf[0] = '1';
            ds.count = 1;
        }
    }
    if (ds.count > keep) ds.count = static_cast<int32_t>(keep);
    return layout_exponent(buf, ds, n - j, j, d + j - 1, v.negative(), false, w, e, flags, out);
}

// Multiplies by 10 (k > 0) or 0.1 (k < 0) |k| times in the value's own
// precision, as the scale factor of F editing asks.
void apply_scale(Value &v, int64_t k) {
    if (v.value_class() == kClassZero) return;
    for (; k > 0; --k) {
        if (v.single) v.f = v.f * 10.0f; else v.d = v.d * 10.0;
        if (v.single ? (v.f - v.f != 0.0f) : (v.d - v.d != 0.0)) return;  // reached infinity
    }
    for (; k < 0; ++k) {
        if (v.single) v.f = v.f * 0.1f; else v.d = v.d * 0.1;
        if (v.single ? v.f == 0.0f : v.d == 0.0) return;
    }
}

// The F layout of a digit string: d fraction digits, the point, the integer
// digits (or a 0 when there is room), the sign.
uint32_t f_layout(const char *buf, DigitString &ds, bool zero, bool negative, int32_t w, int64_t d,
                  int32_t int_limit, uint32_t flags, char *out) {
    int64_t n = zero ? 0 : ds.exponent;
    if (zero) ds.count = 0;
    int64_t ints = n > 0 ? n : 0;
    bool neg = !zero && negative;
    bool sign = neg || (flags & CVT_IEEE_OUT_PLUS);
    int64_t len = d + 1 + ints + sign;
    if (len > w || (int_limit > 0 && ints > int_limit)) return overflow(out, w);
    bool lead_zero = ints == 0 && len + 1 <= w;
    len += lead_zero;
    int64_t width = (flags & CVT_IEEE_OUT_MINIMAL) ? len : w;
    blank_field(out, static_cast<size_t>(width - len));
    blank_field(out + width, static_cast<size_t>(w - width));
    char *p = out + (width - len);
    if (sign) *p++ = neg ? '-' : '+';
    if (lead_zero) *p++ = '0';
    p = emit(p, buf, ds, 0, ints);
    *p++ = '.';
    emit(p, buf, ds, n, d);
    return CVT_IEEE_OK;
}

uint32_t f_form(const Value &value, int32_t w, int64_t k, int64_t d, int32_t int_limit, uint32_t flags, char *out) {
    if (w <= 0) return CVT_IEEE_OVERFLOW;
    Value v = value;
    if (k != 0) {
        apply_scale(v, k);
        // A value scaled past the largest finite one has no F form.
        if (v.value_class() == kClassInfinity) return overflow(out, w);
    }
    char buf[kDigitBufferSize];
    DigitString ds;
    uint32_t st = digits(v, w, d, kDigFixed, buf, ds);
    if (st == kDigNaN || st == kDigInfinity) return write_special(st == kDigNaN, v.negative(), w, flags, out);
    if (st != kDigOk && st != kDigZero) return overflow(out, w);
    return f_layout(buf, ds, st == kDigZero, v.negative(), w, d, int_limit, flags, out);
}

// F form of G editing, in the field shortened by the exponent's positions,
// which stay blank; an overflow fills the whole field.
uint32_t g_as_f(const Value &v, int32_t w, int64_t shorten, int64_t d, int32_t int_limit, uint32_t flags,
                char *out) {
    int64_t fw = w - shorten;
    if (fw <= 0 || d < 0) return overflow(out, w);
    uint32_t st = f_form(v, static_cast<int32_t>(fw), 0, d, int_limit, flags, out);
    if (st == CVT_IEEE_OVERFLOW) return overflow(out, w);
    std::memset(out + fw, ' ', static_cast<size_t>(shorten));
    return st;
}

uint32_t g_form(const Value &v, int32_t w, int64_t k, int64_t d, int32_t int_limit, int32_t e, uint32_t flags,
                char *out) {
    const int64_t shorten = e ? static_cast<int64_t>(e) + 2 : 4;
    if (v.value_class() == kClassZero) {
        if (!(flags & CVT_IEEE_OUT_G_ZERO_F)) return e_form(v, w, k, d, e, flags, out);
        if (flags & CVT_IEEE_OUT_G_RANGE) return f_form(v, w, 0, d, int_limit, flags, out);
        return g_as_f(v, w, shorten, d - 1, int_limit, flags, out);
    }
    if (flags & CVT_IEEE_OUT_G_RANGE) {
        double a = v.single ? static_cast<double>(v.f) : v.d;
        if (a < 0) a = -a;
        if (a >= 1.0 && a < 1e7) return f_form(v, w, 0, d, int_limit, flags, out);
        return e_form(v, w, k, d, e, flags, out);
    }
    // The decimal exponent, and whether rounding to d significant digits
    // carries into a new digit, choose between the F and E forms.
    const int64_t precise = v.single ? 9 : 17;
    int64_t c = d > precise ? d + 2 : precise;
    char buf[kDigitBufferSize];
    DigitString ds;
    uint32_t st = digits(v, w, c, kDigFixed, buf, ds);
    if (st != kDigOk) return e_form(v, w, k, d, e, flags, out);
    int64_t n = ds.exponent;
    if (n < -1 || n > d) return e_form(v, w, k, d, e, flags, out);
    // Digits the generator did not produce count as zeros.
    bool carry = (d < ds.count ? buf[d] : '0') >= '5';
    for (int64_t i = 0; carry && i < d; ++i) carry = i < ds.count && buf[i] == '9';
    if (carry) {
        if (n >= d) return e_form(v, w, k, d, e, flags, out);
        ++n;
    } else if (n == -1) {
        return e_form(v, w, k, d, e, flags, out);
    }
    // Without a carry the F form shows the first d significant digits. They
    // follow from the digits at hand unless these were rounded up into a
    // ...5000 tail: rounding once more would then round twice.
    int64_t fw = w - shorten;
    if (!carry && d >= 1 && d < fw && d + 1 < ds.count) {
        bool tie_tail = buf[d] == '5';
        for (int64_t i = d + 1; tie_tail && i < ds.count; ++i) tie_tail = buf[i] == '0';
        if (!tie_tail) {
            if (buf[d] >= '5') {
                int64_t i = d - 1;
                while (buf[i] == '9') buf[i--] = '0';  // stops: not all of the first d are 9
                ++buf[i];
            }
            ds.count = static_cast<int32_t>(d);
            uint32_t st = f_layout(buf, ds, false, v.negative(), static_cast<int32_t>(fw), d - n, int_limit, flags,
                                   out);
            if (st == CVT_IEEE_OVERFLOW) return overflow(out, w);
            std::memset(out + fw, ' ', static_cast<size_t>(shorten));
            return st;
        }
    }
    return g_as_f(v, w, shorten, d - n, int_limit, flags, out);
}

uint32_t to_field(const Value &v, int32_t w, int32_t k, int32_t d, int32_t int_limit, int32_t e, uint32_t flags,
                  char *out) {
    if (w == 0) return CVT_IEEE_OK;
    if (w < 0 || d < 0 || e < 0 || int_limit < 0) return CVT_IEEE_BAD_ARGUMENT;
    const bool en = flags & CVT_IEEE_OUT_EN, es = flags & CVT_IEEE_OUT_ES;
    const bool f = flags & CVT_IEEE_OUT_F;
    const bool ef = (flags & CVT_IEEE_OUT_E) || en || es;
    if ((f && ef) || (en && es)) {
        overflow(out, w);
        return CVT_IEEE_NO_FORM;
    }
    int cls = v.value_class();
    if (cls == 0 || cls == kClassInfinity) return write_special(cls == 0, v.negative(), w, flags, out);
    if (en) return en_form(v, w, d, e, flags, out);
    if (es) return e_form(v, w, 1, d, e, flags, out);
    if (ef || cls == kClassDenormal) return e_form(v, w, k, d, e, flags, out);
    if (f) return f_form(v, w, k, d, int_limit, flags, out);
    return g_form(v, w, k, d, int_limit, e, flags, out);
}

}  // namespace

uint32_t ieee_t_to_field(double value, int32_t width, int32_t scale, int32_t digits, int32_t int_digit_limit,
                         int32_t exp_digits, uint32_t flags, char *out) {
    return to_field(Value{false, value, 0.0f}, width, scale, digits, int_digit_limit, exp_digits, flags, out);
}

uint32_t ieee_s_to_field(float value, int32_t width, int32_t scale, int32_t digits, int32_t int_digit_limit,
                         int32_t exp_digits, uint32_t flags, char *out) {
    return to_field(Value{true, 0.0, value}, width, scale, digits, int_digit_limit, exp_digits, flags, out);
}

}  // namespace tvkrmd::cvt

TVKRMD_API uint32_t cvt_ieee_s_to_text(const float *value, int32_t width, int32_t scale, int32_t digits,
                                       int32_t int_digit_limit, int32_t exp_digits, uint32_t flags, char *out) {
    return tvkrmd::cvt::ieee_s_to_field(*value, width, scale, digits, int_digit_limit, exp_digits, flags, out);
}

TVKRMD_API uint32_t cvt_ieee_t_to_text(const double *value, int32_t width, int32_t scale, int32_t digits,
                                       int32_t int_digit_limit, int32_t exp_digits, uint32_t flags, char *out) {
    return tvkrmd::cvt::ieee_t_to_field(*value, width, scale, digits, int_digit_limit, exp_digits, flags, out);
}
