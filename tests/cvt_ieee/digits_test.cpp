// The digit generator through its internal interface: statuses, classes,
// fixed and significant-digit modes, and a fixed sample checked against the
// exact decimal expansion that std::to_chars gives at full precision.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "cvt/cvt_ieee.hpp"

namespace {

using namespace tvkrmd::cvt;

struct Result {
    uint32_t status;
    std::string digits;  // stored digits followed by the implied zeros
    int32_t exponent;
    int32_t value_class;
};

Result gen(double v, int32_t limit, int32_t count, uint32_t flags) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    char buf[kDigitBufferSize];
    DigitString ds{};
    uint32_t st = ieee_t_digits(b, limit, count, flags, buf, ds);
    EXPECT_EQ(st, ds.status);
    return Result{st, std::string(buf, ds.count) + std::string(ds.zeros, '0'), ds.exponent, ds.value_class};
}

Result gen_s(float v, int32_t limit, int32_t count, uint32_t flags) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    char buf[kDigitBufferSize];
    DigitString ds{};
    uint32_t st = ieee_s_digits(b, limit, count, flags, buf, ds);
    return Result{st, std::string(buf, ds.count) + std::string(ds.zeros, '0'), ds.exponent, ds.value_class};
}

TEST(IeeeDigits, StatusesAndClasses) {
    const double dmin = std::numeric_limits<double>::denorm_min();
    Result nan = gen(std::nan(""), 5, 0, kDigSpecial);
    EXPECT_EQ(nan.status, kDigNaN);
    EXPECT_EQ(nan.digits, "NaN");
    EXPECT_EQ(nan.exponent, 3);
    EXPECT_EQ(nan.value_class, 0);
    Result inf = gen(-std::numeric_limits<double>::infinity(), 5, 0, kDigSpecial);
    EXPECT_EQ(inf.status, kDigInfinity);
    EXPECT_EQ(inf.digits, "Infinity");
    EXPECT_EQ(inf.value_class, -kClassInfinity);
    Result zero = gen(-0.0, 4, 0, kDigSpecial);
    EXPECT_EQ(zero.status, kDigZero);
    EXPECT_EQ(zero.digits, "0000");
    EXPECT_EQ(zero.exponent, 1);
    EXPECT_EQ(zero.value_class, -kClassZero);
    EXPECT_EQ(gen(0.0, 4, 0, 0).status, kDigOk);  // special statuses only on request
    EXPECT_EQ(gen(dmin, 3, 0, kDigSpecial).value_class, kClassDenormal);
    EXPECT_EQ(gen(dmin, 3, 0, kDigSpecial | kDigDenormalZero).status, kDigZero);
    EXPECT_EQ(gen(-2.0, 3, 0, kDigSpecial).value_class, -kClassNormal);
    Result bad = gen(1.0, 0, 0, kDigSpecial);
    EXPECT_EQ(bad.status, kDigBadCount);
    EXPECT_EQ(bad.digits, "0");
    EXPECT_EQ(gen(1.0, 5, -1, kDigSpecial | kDigFixed).status, kDigBadCount);
}

TEST(IeeeDigits, SignificantAndFixedModes) {
    struct Case {
        double v;
        int32_t limit, count;
        uint32_t flags;
        const char *digits;
        int32_t exponent;
        uint32_t status;
    };
    const Case cases[] = {
        {1.0, 4, 0, 0, "1000", 1, 0},
        {0.125, 2, 0, 0, "13", 0, 0},
        {0.125, 2, 0, kDigTruncate, "12", 0, 0},
        {9.96, 2, 0, 0, "10", 2, 0},               // carry: a new leading digit
        {9.96, 20, 1, kDigFixed, "100", 2, 0},     // fixed: the carry adds a digit
        {9.96, 2, 1, kDigFixed, "10", 2, 0},       // ... up to the limit
        {0.001, 20, 2, kDigFixed, "", 1, kDigZero},
        {0.006, 20, 2, kDigFixed, "1", -1, 0},     // rounds up into the only digit
        {0.5, 20, 0, kDigFixed, "1", 1, 0},
        {0.5, 20, 0, kDigFixed | kDigTruncate, "", 1, kDigZero},
        {0.4, 20, 0, kDigFixed, "", 1, kDigZero},
        {123.456, 20, 2, kDigFixed, "12346", 3, 0},
        {1.5, 6, 0, kDigStripZeros, "15", 1, 0},
        {1.0e22, 3, 0, 0, "100", 23, 0},
        {1.0e23, 17, 0, 0, "99999999999999992", 23, 0},
        {5e-324, 3, 0, 0, "494", -323, 0},
    };
    for (const Case &c : cases) {
        Result r = gen(c.v, c.limit, c.count, c.flags | kDigSpecial);
        EXPECT_EQ(r.status, c.status) << c.v;
        if (c.status == 0) {
            EXPECT_EQ(r.digits, c.digits) << c.v << " limit " << c.limit << " count " << c.count;
            EXPECT_EQ(r.exponent, c.exponent) << c.v;
        }
    }
    Result s = gen_s(0.1f, 12, 0, 0);
    EXPECT_EQ(s.digits, "100000001490");
    EXPECT_EQ(s.exponent, 0);
}

// Exact expansion of a value: digits without trailing zeros, value =
// 0.digits x 10^n.
void exact_expansion(double v, std::string &digits, int &n) {
    char buf[1200];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 1100);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    digits = s.substr(0, 1) + s.substr(2, e - 2);
    n = std::stoi(s.substr(e + 1)) + 1;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Round half away from zero (or truncate) the exact digits at P digits.
std::string expected_digits(std::string exact, int &n, int P, bool truncate) {
    if (static_cast<int>(exact.size()) < P + 1) exact.append(P + 1 - exact.size(), '0');
    std::string d = exact.substr(0, P);
    if (!truncate && exact[P] >= '5') {
        int i = P - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            d = "1" + std::string(P - 1, '0');
            ++n;
        }
    }
    return d;
}

// A fixed sample: random values, powers of ten and their neighbours,
// denormals, binary fractions (their last digit is a 5: a tie just before it).
TEST(IeeeDigits, FixedSampleMatchesExactExpansion) {
    std::mt19937_64 rng(7);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFULL;
        double d;
        std::memcpy(&d, &b, 8);
        if (std::isfinite(d) && d != 0) values.push_back(d);
        values.push_back(std::ldexp(static_cast<double>(rng() % 1000000), -static_cast<int>(rng() % 24)) + 0.5);
    }
    for (int e = -320; e <= 308; e += 7) {
        double p = std::pow(10.0, e);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
    }
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(std::numeric_limits<double>::denorm_min());
    values.push_back(std::numeric_limits<double>::min());
    int failures = 0;
    for (double v : values) {
        std::string exact;
        int n0;
        exact_expansion(v, exact, n0);
        int len = static_cast<int>(exact.size());
        for (int P : {1, 7, 16, 17, 25, len > 1 ? len - 1 : 1}) {
            for (bool truncate : {false, true}) {
                int n = n0;
                std::string want = expected_digits(exact, n, P, truncate);
                Result got = gen(v, P, 0, truncate ? kDigTruncate : 0);
                if (got.digits != want || got.exponent != n) {
                    if (++failures < 10)
                        ADD_FAILURE() << v << " P=" << P << " truncate=" << truncate << ": " << got.digits << "e"
                                      << got.exponent << " expected " << want << "e" << n;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Fixed mode past 18 digits for values with an integer part: random values,
// binary fractions that tie at the last requested digit, and the doubles
// just below powers of ten, whose rounding carries into a new digit.
TEST(IeeeDigits, FixedModeWithIntegerPartMatchesExactExpansion) {
    std::mt19937_64 rng(11);
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i) {
        const int bits = 1 + static_cast<int>(rng() % 52);
        values.push_back(std::ldexp(static_cast<double>(rng() >> (64 - 53)), -(53 - bits)));
        values.push_back(static_cast<double>(rng() % 100000000) + std::ldexp(1.0, -static_cast<int>(rng() % 40 + 1)));
    }
    for (int e = 1; e <= 19; ++e) {
        double p = std::pow(10.0, e);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, 1e300));
    }
    values.push_back(9007199254740991.0);
    values.push_back(18446744073709549568.0);  // the largest double below 2^64
    int failures = 0;
    for (double v : values) {
        if (v < 1) continue;
        std::string exact;
        int n0;
        exact_expansion(v, exact, n0);
        for (int count : {0, 17, 18, 19, 20}) {
            for (bool truncate : {false, true}) {
                const int P = count + n0;
                int n = n0;
                std::string want = expected_digits(exact, n, P, truncate);
                if (n != n0) want += '0';  // the total grows with the exponent
                Result got = gen(v, 60, count, kDigFixed | (truncate ? kDigTruncate : 0));
                if (got.digits != want || got.exponent != n) {
                    if (++failures < 10)
                        ADD_FAILURE() << v << " count=" << count << " truncate=" << truncate << ": " << got.digits
                                      << "e" << got.exponent << " expected " << want << "e" << n;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
