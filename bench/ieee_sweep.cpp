// Sweep of the IEEE conversions against an independent oracle.
//
// Output: std::to_chars at a precision past the last nonzero digit gives the
// exact decimal expansion of a binary value; rounding half away from zero or
// truncating that string at the requested digit gives the expected digits.
// Every value is tried at random digit counts, at 17 digits, and just before
// the last digit of its expansion (for a non-integer that digit is 5: a tie).
// E25.16 and F12.5 fields are checked against layouts built from the same
// expected digits.
//
// Input: random decimal strings of up to 40 digits, exact ties of both
// precisions (up to 27 significant digits, spelled with up to 40), and the
// same numbers respelled (zeros before and after, the point moved, the
// exponent changed). The expected value is std::from_chars of the whole
// string: the nearest value, a tie to even. The reader keeps 27 significant
// digits and lets later nonzero ones only put the value above them, so the
// two may differ only where a rounding boundary lies strictly between the
// 27 digits and the whole string; the result is then the neighbour nearer
// to zero. Truncation is checked against the exact expansion of the
// neighbours. Fields laid out as formatted output gives them (blanks around,
// 15 to 20 digits, D/Q/E or a bare sign before the exponent, values near
// both ends of the range) must read as the bare text does.
//
// Usage: ieee_sweep [values-per-group (default 1000000)] [seed]
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "cvt/cvt_ieee.hpp"
#include "tvkrmd/cvt_ieee.h"

using namespace tvkrmd::cvt;

namespace {

struct Exact {
    std::string digits;  // no trailing zeros; empty for zero
    int n = 0;           // value = 0.digits x 10^n
};

// Normalises to_chars scientific text "d.ddde+x" (sign dropped).
Exact parse_scientific(const char *s, const char *end) {
    Exact ex;
    if (*s == '-') ++s;
    const char *e = s;
    while (e < end && *e != 'e') ++e;
    for (const char *p = s; p < e; ++p)
        if (*p != '.') ex.digits += *p;
    int x = std::atoi(e + 1);
    size_t first = ex.digits.find_first_not_of('0');
    if (first == std::string::npos) return Exact{};
    ex.digits.erase(0, first);
    x -= static_cast<int>(first);
    while (!ex.digits.empty() && ex.digits.back() == '0') ex.digits.pop_back();
    ex.n = x + 1;
    return ex;
}

template <typename T>
Exact exact_of(T v) {
    static char buf[2000];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 1100);
    *r.ptr = 0;
    return parse_scientific(buf, r.ptr);
}

int compare(const Exact &a, const Exact &b) {
    if (a.digits.empty() || b.digits.empty()) return a.digits.empty() == b.digits.empty() ? 0 : a.digits.empty() ? -1 : 1;
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    int c = a.digits.compare(b.digits);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

struct Expected {
    bool zero = false;
    std::string digits;  // exactly P digits
    int n = 0;
};

// Rounds (half away) or truncates the expansion to P significant digits.
Expected round_to(const Exact &ex, long P, bool truncate, bool fixed, long limit) {
    Expected r;
    r.n = ex.n;
    std::string d = ex.digits;
    if (static_cast<long>(d.size()) < P + 1) d.append(P + 1 - d.size(), '0');
    if (P < 0 || (P == 0 && (truncate || d[0] < '5'))) {
        r.zero = true;
        return r;
    }
    r.digits = d.substr(0, P);
    if (!truncate && d[P] >= '5') {
        long i = P - 1;
        while (i >= 0 && r.digits[i] == '9') r.digits[i--] = '0';
        if (i >= 0) {
            ++r.digits[i];
        } else {
            ++r.n;
            if (fixed && P < limit) ++P;
            r.digits.assign(P, '0');
            r.digits[0] = '1';
        }
    }
    return r;
}

long mismatches = 0, checks = 0;

template <typename... A>
void report(const char *what, A... a) {
    if (++mismatches <= 30) {
        std::printf("MISMATCH %s:", what);
        ((std::printf(" %s", a)), ...);
        std::printf("\n");
    }
}

std::string got_digits(const char *buf, const DigitString &ds) {
    return std::string(buf, ds.count) + std::string(ds.zeros, '0');
}

template <typename T>
std::string show(T v) {
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

template <typename T>
void check_digits(T v, const Exact &ex, long limit, long count, uint32_t flags) {
    char buf[kDigitBufferSize];
    DigitString ds;
    uint32_t st;
    if constexpr (sizeof(T) == 8) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        st = ieee_t_digits(bits, static_cast<int32_t>(limit), static_cast<int32_t>(count), flags | kDigSpecial, buf, ds);
    } else {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        st = ieee_s_digits(bits, static_cast<int32_t>(limit), static_cast<int32_t>(count), flags | kDigSpecial, buf, ds);
    }
    bool fixed = flags & kDigFixed;
    long P = fixed ? std::min(count + ex.n, limit) : limit;
    Expected e = round_to(ex, P, flags & kDigTruncate, fixed, limit);
    ++checks;
    char info[128];
    std::snprintf(info, sizeof info, "limit=%ld count=%ld flags=%x", limit, count, flags);
    if (e.zero) {
        if (st != kDigZero) report("digits(zero)", show(v).c_str(), info);
        return;
    }
    if (st != kDigOk || ds.exponent != e.n || got_digits(buf, ds) != e.digits)
        report("digits", show(v).c_str(), info, got_digits(buf, ds).c_str(), e.digits.c_str());
}

// Reference layouts (no flags, e not given), built from expected digits.

// An exponent form: `before` digits before the point (0: a point first, then
// the digits), written exponent x.
std::string ref_exponent(bool neg, const std::string &digits, long before, long x, long w) {
    char expo[16];
    long ax = std::labs(x);
    if (ax < 100) std::snprintf(expo, sizeof expo, "E%c%02ld", x < 0 ? '-' : '+', ax);
    else std::snprintf(expo, sizeof expo, "%c%ld", x < 0 ? '-' : '+', ax);
    std::string mant = before ? digits.substr(0, before) + "." + digits.substr(before) : "." + digits;
    std::string body = (neg ? "-" : "") + mant + expo;
    if (static_cast<long>(body.size()) > w) return std::string(w, '*');
    if (!before && static_cast<long>(body.size()) < w) body = (neg ? "-0" : "0") + body.substr(neg ? 1 : 0);
    std::string field(w - body.size(), ' ');
    field += body;
    return field;
}

// Ew.d with k = 0.
std::string ref_e(const Exact &ex, bool neg, long w, long d) {
    if (ex.digits.empty()) return ref_exponent(false, std::string(d, '0'), 0, 0, w);
    Expected e = round_to(ex, d, false, false, d);
    return ref_exponent(neg, e.digits, 0, e.n, w);
}

// ENw.d: rounded once, at j + d digits, j = the exponent modulo 3 in 1..3.
std::string ref_en(const Exact &ex, bool neg, long w, long d) {
    if (ex.digits.empty()) return ref_exponent(false, std::string(d, '0'), 0, 0, w);
    long n = ex.n, j = ((n % 3) + 3) % 3;
    if (!j) j = 3;
    Expected e = round_to(ex, j + d, false, false, j + d);
    if (e.n != n) {  // carried into a new digit
        n = e.n;
        j = ((n % 3) + 3) % 3;
        if (!j) j = 3;
        e.digits.assign(j + d, '0');
        e.digits[0] = '1';
    }
    return ref_exponent(neg, e.digits, j, n - j, w);
}

// Fw.d (limit w for the integer digits).
std::string ref_f(const Exact &ex, bool neg, long w, long d) {
    Expected f = round_to(ex, std::min(d + ex.n, w), false, true, w);
    if (ex.digits.empty()) f.zero = true;
    long n = f.zero ? 0 : f.n;
    long ints = n > 0 ? n : 0;
    bool sign = neg && !f.zero;
    long len = d + 1 + ints + sign;
    if (len > w) return std::string(w, '*');
    std::string frac;
    for (long j = 0; j < d; ++j) {
        long idx = n + j;
        frac += (!f.zero && idx >= 0 && idx < static_cast<long>(f.digits.size())) ? f.digits[idx] : '0';
    }
    std::string body = std::string(sign ? "-" : "") +
                       (ints ? f.digits.substr(0, ints) + std::string(std::max(0L, ints - (long)f.digits.size()), '0')
                             : (len + 1 <= w ? "0" : "")) +
                       "." + frac;
    return std::string(w - body.size(), ' ') + body;
}

// Gw.d: the decimal exponent of the value rounded at `c` fraction digits and
// whether rounding to d significant digits carries choose F or E.
template <typename T>
std::string ref_g(const Exact &ex, bool neg, long w, long d) {
    const long precise = sizeof(T) == 8 ? 17 : 9;
    long c = d > precise ? d + 2 : precise;
    if (ex.digits.empty()) return ref_e(ex, neg, w, d);
    Expected r = round_to(ex, std::min(c + ex.n, w), false, true, w);
    if (r.zero) return ref_e(ex, neg, w, d);
    long n = r.n;
    if (n < -1 || n > d) return ref_e(ex, neg, w, d);
    bool carry = (d < static_cast<long>(r.digits.size()) ? r.digits[d] : '0') >= '5';
    for (long i = 0; carry && i < d; ++i) carry = i < static_cast<long>(r.digits.size()) && r.digits[i] == '9';
    if (carry) {
        if (n >= d) return ref_e(ex, neg, w, d);
        ++n;
    } else if (n == -1) {
        return ref_e(ex, neg, w, d);
    }
    std::string f = ref_f(ex, neg, w - 4, d - n);
    if (f[0] == '*') return std::string(w, '*');
    return f + "    ";
}

template <typename T>
void check_field(T v, const char *name, int32_t w, int32_t d, uint32_t flags, const std::string &ref) {
    char out[64];
    ++checks;
    if constexpr (sizeof(T) == 8) cvt_ieee_t_to_text(&v, w, 0, d, flags == 2 || flags == 0 ? w : 0, 0, flags, out);
    else cvt_ieee_s_to_text(&v, w, 0, d, flags == 2 || flags == 0 ? w : 0, 0, flags, out);
    if (std::string(out, w) != ref) report(name, show(v).c_str(), std::string(out, w).c_str(), ref.c_str());
}

template <typename T>
void check_fields(T v, const Exact &ex) {
    bool neg = std::signbit(v);
    check_field(v, "E25.16", 25, 16, CVT_IEEE_OUT_E, ref_e(ex, neg, 25, 16));
    check_field(v, "E10.3", 10, 3, CVT_IEEE_OUT_E, ref_e(ex, neg, 10, 3));
    check_field(v, "EN12.3", 12, 3, CVT_IEEE_OUT_EN, ref_en(ex, neg, 12, 3));
    check_field(v, "EN30.17", 30, 17, CVT_IEEE_OUT_EN, ref_en(ex, neg, 30, 17));
    if (std::fpclassify(v) == FP_SUBNORMAL) return;  // F and G write denormals in E form
    check_field(v, "F12.5", 12, 5, CVT_IEEE_OUT_F, ref_f(ex, neg, 12, 5));
    check_field(v, "F40.20", 40, 20, CVT_IEEE_OUT_F, ref_f(ex, neg, 40, 20));
    check_field(v, "G15.7", 15, 7, 0, ref_g<T>(ex, neg, 15, 7));
    check_field(v, "G10.3", 10, 3, 0, ref_g<T>(ex, neg, 10, 3));
    check_field(v, "G25.16", 25, 16, 0, ref_g<T>(ex, neg, 25, 16));
}

template <typename T>
void check_value(T v, std::mt19937_64 &rng) {
    if (!std::isfinite(v) || v == 0) return;
    Exact ex = exact_of(v);
    long len = static_cast<long>(ex.digits.size());
    check_digits(v, ex, 1 + rng() % 25, 0, 0);
    check_digits(v, ex, 17, 0, 0);
    check_digits(v, ex, 1 + rng() % 20, 0, kDigTruncate);
    if (len > 1) check_digits(v, ex, len - 1, 0, 0);
    long frac_digits = len - ex.n;  // digits after the point in the expansion
    check_digits(v, ex, 40, rng() % 20, kDigFixed);
    if (frac_digits >= 1 && frac_digits < 700) check_digits(v, ex, 800, frac_digits - 1, kDigFixed);
    check_digits(v, ex, 30, rng() % 12, kDigFixed | kDigTruncate);
    check_fields(v, ex);
}

double random_double(std::mt19937_64 &rng) {
    for (;;) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, 8);
        if (std::isfinite(d)) return d;
    }
}

float random_float(std::mt19937_64 &rng) {
    for (;;) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, 4);
        if (std::isfinite(f)) return f;
    }
}

void sweep_output(long count, std::mt19937_64 &rng) {
    // Edge values: powers of ten and their neighbours, powers of two,
    // denormals, the extremes.
    for (int e = -324; e <= 308; ++e) {
        double p = std::pow(10.0, e);
        char t[16];
        std::snprintf(t, sizeof t, "1e%d", e);
        std::from_chars(t, t + std::strlen(t), p);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, std::numeric_limits<double>::infinity())}) check_value(v, rng);
    }
    for (int e = -1074; e <= 1023; ++e) check_value(std::ldexp(1.0, e), rng);
    for (double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max()})
        check_value(v, rng);
    for (int e = -45; e <= 38; ++e) {
        float p;
        char t[16];
        std::snprintf(t, sizeof t, "1e%d", e);
        std::from_chars(t, t + std::strlen(t), p);
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity())}) check_value(v, rng);
    }
    for (int e = -149; e <= 127; ++e) check_value(std::ldexp(1.0f, e), rng);
    for (long i = 0; i < count; ++i) {
        check_value(random_double(rng), rng);
        // Short binary fractions: ties at many digit counts.
        check_value(std::ldexp(static_cast<double>(rng() % 100000000), -static_cast<int>(rng() % 30)), rng);
        // Denormals.
        uint64_t bits = rng() & ((1ULL << 52) - 1);
        double den;
        std::memcpy(&den, &bits, 8);
        if (i % 8 == 0) check_value(den, rng);
        check_value(random_float(rng), rng);
    }
}

// ---------------------------------------------------------------------------

// The decimal value of a digit string cut to 27 significant digits.
std::string cut27(const std::string &s) {
    std::string out;
    int sig = 0;
    bool point = false;
    long dropped_int = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        char c = s[i];
        if (c == '.') {
            point = true;
            out += c;
            continue;
        }
        if (c == '-' || c == '+') {
            out += c;
            continue;
        }
        if (sig == 0 && c == '0') {
            out += c;
            continue;
        }
        if (sig < 27) {
            out += c;
            ++sig;
        } else if (!point) {
            ++dropped_int;
        }
    }
    long x = i < s.size() ? std::atol(s.c_str() + i + 1) : 0;
    return out + "e" + std::to_string(x + dropped_int);
}

Exact exact_of_text(const std::string &s) {
    // Normalise "[-]ddd.ddde[+-]x" to digits and exponent.
    Exact ex;
    long x = 0;
    int point_at = -1;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') ++i;
    std::string digits;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') point_at = static_cast<int>(digits.size());
        else digits += s[i];
    }
    if (i < s.size()) x = std::atol(s.c_str() + i + 1);
    if (point_at < 0) point_at = static_cast<int>(digits.size());
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return ex;
    ex.digits = digits.substr(first);
    while (!ex.digits.empty() && ex.digits.back() == '0') ex.digits.pop_back();
    ex.n = static_cast<int>(point_at - static_cast<long>(first) + x);
    return ex;
}

template <typename T>
using Wide = std::conditional_t<sizeof(T) == 8, long double, double>;

template <typename T>
void check_text(const std::string &text) {
    std::string cut = cut27(text);
    Exact value = exact_of_text(cut), whole = exact_of_text(text);
    bool neg = text[0] == '-';
    T ref{};
    auto fr = std::from_chars(text.data(), text.data() + text.size(), ref);
    bool ref_range = fr.ec == std::errc::result_out_of_range;
    if (ref_range) {  // from_chars leaves the value alone; decide by magnitude
        ref = whole.n > 0 ? std::numeric_limits<T>::infinity() : T(0);
        if (neg) ref = -ref;
    }
    T got;
    uint32_t st;
    if constexpr (sizeof(T) == 8) st = cvt_text_to_ieee_t(text.data(), static_cast<int32_t>(text.size()), 0, 0, 0, &got);
    else st = cvt_text_to_ieee_s(text.data(), static_cast<int32_t>(text.size()), 0, 0, 0, &got);
    ++checks;
    // Zero results are +0.0 for an all-zero mantissa; compare magnitudes of zero loosely.
    bool same = std::memcmp(&got, &ref, sizeof(T)) == 0 || (got == 0 && ref == 0 && value.digits.empty());
    if (!same && std::isfinite(got) && compare(value, whole) != 0 && std::fabs(got) < std::fabs(ref)) {
        // Digits past the 27th were dropped: the midpoint between the two
        // neighbours must lie above the kept digits and not above the whole.
        const Wide<T> big = std::isinf(ref) ? std::ldexp(static_cast<Wide<T>>(1), sizeof(T) == 8 ? 1024 : 128)
                                            : std::fabs(static_cast<Wide<T>>(ref));
        const Wide<T> mid = (std::fabs(static_cast<Wide<T>>(got)) + big) / 2;
        const Exact m = exact_of(mid);
        if (compare(value, m) < 0 && compare(m, whole) <= 0) same = true;
    }
    bool inf = std::isinf(got);
    if (!same) report(sizeof(T) == 8 ? "read double" : "read single", text.c_str(), show(got).c_str(), show(ref).c_str());
    else if ((st != 0) != inf) report("read status", text.c_str(), show(got).c_str());

    // Truncation: the largest magnitude not above the exact value.
    T trunc;
    int32_t used;
    if constexpr (sizeof(T) == 8) ieee_t_read(text.data(), static_cast<int32_t>(text.size()), 0, 0, CVT_IEEE_IN_TRUNCATE, trunc, used);
    else ieee_s_read(text.data(), static_cast<int32_t>(text.size()), 0, 0, CVT_IEEE_IN_TRUNCATE, trunc, used);
    if (!std::isfinite(ref) || value.digits.empty()) return;
    T expect = ref;
    if (compare(exact_of(ref < 0 ? -ref : ref), value) > 0) expect = std::nextafter(ref, T(0));
    T above = std::nextafter(expect, neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity());
    if (std::isfinite(above) && compare(exact_of(above < 0 ? -above : above), value) <= 0) expect = above;
    ++checks;
    if (std::memcmp(&trunc, &expect, sizeof(T)) != 0 && !(trunc == 0 && expect == 0))
        report("truncate", text.c_str(), show(trunc).c_str(), show(expect).c_str());
}

std::string random_text(std::mt19937_64 &rng, int max_exp) {
    std::string s;
    if (rng() & 1) s += '-';
    int ndig = 1 + static_cast<int>(rng() % 40);
    int point = static_cast<int>(rng() % (ndig + 1));
    for (int i = 0; i < ndig; ++i) {
        if (i == point) s += '.';
        s += static_cast<char>('0' + rng() % 10);
    }
    int x = static_cast<int>(rng() % (2 * max_exp + 1)) - max_exp;
    s += 'e' + std::to_string(x);
    return s;
}

// A field as formatted output lays it out, read from a buffer that ends
// where the field ends (so that a sanitizer sees any read past it): the
// mantissa `digits`, then `letter` and the exponent (the sign alone when
// letter is 0), `lead` blanks before and, read under BN, `trail` after.
// It must read as the bare text with an 'e', which check_text compares with
// the oracle.
template <typename T>
void check_field(const std::string &digits, char letter, int exponent, int lead, int trail) {
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "%+03d", exponent);
    const std::string bare = (digits[0] == '+' ? digits.substr(1) : digits) + "e" + exp_text;  // from_chars takes no '+'
    std::string field = std::string(lead, ' ') + digits;
    if (letter) field += letter;
    field += exp_text;
    field += std::string(trail, ' ');
    const int32_t n = static_cast<int32_t>(field.size()), bare_n = static_cast<int32_t>(bare.size());
    char *exact_size = new char[field.size()];
    std::memcpy(exact_size, field.data(), field.size());
    T got, want;
    int32_t used, bare_used;
    uint32_t st, bare_st;
    const uint32_t blank_null = CVT_IEEE_IN_ALWAYS | CVT_IEEE_IN_SKIP_BLANKS | CVT_IEEE_IN_REPORT_UNDERFLOW;
    if constexpr (sizeof(T) == 8) {
        st = ieee_t_read(exact_size, n, 0, 0, blank_null, got, used);
        bare_st = ieee_t_read(bare.data(), bare_n, 0, 0, blank_null, want, bare_used);
    } else {
        st = ieee_s_read(exact_size, n, 0, 0, blank_null, got, used);
        bare_st = ieee_s_read(bare.data(), bare_n, 0, 0, blank_null, want, bare_used);
    }
    delete[] exact_size;
    ++checks;
    if (std::memcmp(&got, &want, sizeof(T)) != 0 || st != bare_st || used != n)
        report("padded field", field.c_str(), show(got).c_str(), show(want).c_str());
    check_text<T>(bare);
}

// Mantissas of 15 to 20 significant digits (19 is the short scan's limit),
// the point anywhere, placed at every offset from an eight-byte boundary,
// with exponents near both ends of the range and the usual exponent forms.
template <typename T>
void sweep_fields(long count, std::mt19937_64 &rng) {
    const int top = sizeof(T) == 8 ? 308 : 38, bottom = sizeof(T) == 8 ? -324 : -45;
    for (long i = 0; i < count; ++i) {
        std::string digits;
        if (rng() & 1) digits += (rng() & 1) ? '-' : '+';
        const int n = 15 + static_cast<int>(rng() % 6);
        const int point = (rng() & 3) ? 1 : static_cast<int>(rng() % (n + 1));
        for (int j = 0; j < n; ++j) {
            if (j == point) digits += '.';
            // A run of zeros at the end now and then: exactly representable values.
            const bool zero_tail = (i % 3 == 0) && j > n / 2;
            digits += static_cast<char>(j == 0 ? '1' + rng() % 9 : zero_tail ? '0' : '0' + rng() % 10);
        }
        if (point == n) digits += '.';
        int exponent;
        switch (rng() % 4) {
        case 0: exponent = top - point - static_cast<int>(rng() % 4); break;          // near the largest
        case 1: exponent = bottom - point + static_cast<int>(rng() % 20); break;     // denormals and below
        default: exponent = static_cast<int>(rng() % 61) - 30; break;
        }
        static const char kLetters[] = {'E', 'e', 'D', 'd', 'Q', 0};
        char letter = kLetters[rng() % 6];
        if (letter == 0 && exponent > -100 && exponent < 100) letter = 'E';  // the sign alone for three digits
        check_field<T>(digits, letter, exponent, static_cast<int>(rng() % 12), static_cast<int>(rng() % 10));
    }
}

// 0.digits x 10^n spelled at random in at most 40 digits: zeros before and
// after, the point anywhere, the exponent to match.
std::string respell(const Exact &ex, bool negative, std::mt19937_64 &rng) {
    const long room = 40 - static_cast<long>(ex.digits.size());
    const long lead = room > 0 ? static_cast<long>(rng() % 4) % (room + 1) : 0;
    const long trail = room - lead > 0 ? static_cast<long>(rng() % (room - lead + 1)) : 0;
    const std::string all = std::string(lead, '0') + ex.digits + std::string(trail, '0');
    const long point = static_cast<long>(rng() % (all.size() + 1));
    // value = digits x 10^(n - |digits|) = all x 10^(n - |digits| - trail)
    const long x = ex.n - static_cast<long>(ex.digits.size()) - trail + (static_cast<long>(all.size()) - point);
    std::string s = negative ? "-" : "";  // from_chars takes no '+'
    s += all.substr(0, point) + "." + all.substr(point) + "e" + std::to_string(x);
    return s;
}

// (2m + 1) x 2^j, halfway between two neighbours of T (m of 53 or 24 bits),
// with at most 27 significant digits; its exact decimal digits.
template <typename T>
Exact random_tie(std::mt19937_64 &rng) {
    constexpr int bits = sizeof(T) == 8 ? 52 : 23;
    const uint64_t m = (1ULL << bits) | (rng() & ((1ULL << bits) - 1));
    // 2m + 1 has 17 or 9 digits; each 2^j adds about 0.3 digits above, 0.7 below.
    const int j = sizeof(T) == 8 ? static_cast<int>(rng() % 50) - 15 : static_cast<int>(rng() % 70) - 27;
    const Wide<T> tie = std::ldexp(static_cast<Wide<T>>(2 * m + 1), j);
    char buf[256];
    auto r = std::to_chars(buf, buf + sizeof buf, tie, std::chars_format::fixed, j < 0 ? -j : 0);
    return exact_of_text(std::string(buf, r.ptr));
}

void sweep_ties(long count, std::mt19937_64 &rng) {
    for (long i = 0; i < count; ++i) {
        for (const Exact &tie : {random_tie<double>(rng), random_tie<float>(rng)}) {
            if (tie.digits.size() > 27) continue;
            const bool negative = rng() & 1;
            for (int spelling = 0; spelling < 3; ++spelling) {
                const std::string text = respell(tie, negative, rng);
                check_text<double>(text);
                check_text<float>(text);
            }
        }
    }
}

void sweep_input(long count, std::mt19937_64 &rng) {
    char buf[64];
    for (long i = 0; i < count; ++i) {
        check_text<double>(random_text(rng, 340));
        check_text<float>(random_text(rng, 50));
        // Round trips of random values at 17 and 9 digits.
        double d = random_double(rng);
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 16);
        check_text<double>(std::string(buf, r.ptr));
        float f = random_float(rng);
        r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific, 8);
        check_text<float>(std::string(buf, r.ptr));
        // Exact midpoints between neighbours: ties.
        if (i % 4 == 0) {
            long double mid = (static_cast<long double>(d) + std::nextafter(d, 2 * d)) / 2;
            char big[1200];
            r = std::to_chars(big, big + sizeof big, mid, std::chars_format::scientific, 60);
            check_text<double>(std::string(big, r.ptr));
        }
    }
    sweep_ties(count / 2, rng);
    sweep_fields<double>(count, rng);
    sweep_fields<float>(count / 4, rng);
    // Edge strings.
    for (const char *t : {"4e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "1.7976931348623158e308",
                          "1.7976931348623159e308", "3.4028235677973366e38", "3.4028235677973367e38",
                          "7.006492321624086e-46", "7.006492321624087e-46", "1.4e-45", "9007199254740993",
                          "123456789012345678901234567890", "0.000000000000000000000000000001234",
                          "1234567890123456789", "12345678901234567890", "1.0000000000000000e+07",
                          "18014398509481990", "1.8014398509481990e+16", "1.6500000000000000e-04",
                          "4.9406564584124654e-324", "2.2250738585072014e-308", "1.7976931348623157e+308",
                          "1.4012984643248171e-45", "1.1754943508222875e-38", "3.4028234663852886e+38"}) {
        check_text<double>(t);
        check_text<float>(t);
    }
}

}  // namespace

int main(int argc, char **argv) {
    long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 12345;
    std::mt19937_64 rng(seed);
    sweep_output(count, rng);
    long out_checks = checks, out_bad = mismatches;
    std::printf("output: %ld checks, %ld mismatches\n", out_checks, out_bad);
    sweep_input(count, rng);
    std::printf("input:  %ld checks, %ld mismatches\n", checks - out_checks, mismatches - out_bad);
    return mismatches ? 1 : 0;
}
