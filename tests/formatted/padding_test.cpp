// Input fields that the record ends inside, on a padding statement (an
// internal READ in standard-conforming mode): the missing characters read as
// blanks, as if the record held them, and a width far beyond the record
// costs no more than the record.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "fmt_support.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

enum class Item { Integer4, Real8, Character4 };

struct Outcome {
    int32_t result;
    std::string value;
    bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) { return os << o.result << " [" << o.value << "]"; }

// One internal READ of the record with the format into one item.
Outcome read_one(const std::string &format_text, const std::string &record, Item item) {
    int32_t i = -7;
    double r = -7.0;
    char a[4] = {'-', '-', '-', '-'};
    CallBuilder b;
    b.chars(record.data(), static_cast<int32_t>(record.size()));
    if (item == Item::Integer4) b.ref(TVKRMD_TYPE_INT4, &i);
    else if (item == Item::Real8) b.ref(TVKRMD_TYPE_REAL8, &r);
    else b.chars(a, 4);
    b.end();
    Format f(format_text.c_str());
    const uint32_t control = TVKRMD_CTL_IOSTAT | TVKRMD_CTL_STANDARD;
    uintptr_t sb[3] = {0, 0, 0};
    const int32_t result = for_read_int_fmt(sb, control, b.d(), b.a(), f.arg(control));
    char shown[64];
    if (item == Item::Integer4) std::snprintf(shown, sizeof shown, "%d", i);
    else if (item == Item::Real8) std::snprintf(shown, sizeof shown, "%.17g", r);
    else std::snprintf(shown, sizeof shown, "%.4s", a);
    return {result, shown};
}

std::string with_width(const char *pattern, int32_t width) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, width);
    return text;
}

// The padded field gives what the same field gives when the record holds
// every blank of it: widths past what the editor needs to look at, under
// blanks null and blanks zero, for each kind of descriptor.
TEST(InputPadding, PaddedFieldReadsAsTheRecordWithItsBlanks) {
    struct Case {
        const char *format;  // %d: the width
        int32_t width;
        const char *record;
        Item item;
    } cases[] = {
        {"(I%d)", 1000, "12", Item::Integer4},
        {"(BZ,I%d)", 30, "12", Item::Integer4},       // blanks zero: 12 and 28 zeros overflow
        {"(BZ,I%d)", 1000, "-0", Item::Integer4},     // zeros alone stay 0
        {"(BZ,I%d)", 1000, "12", Item::Integer4},
        {"(F%d.2)", 1000, "15", Item::Real8},
        {"(BZ,F%d.250)", 260, "15", Item::Real8},     // 15 and 258 zeros, 250 after the point
        {"(BZ,F%d.96)", 100, "-15", Item::Real8},
        {"(BZ,F%d.2)", 1000, "15", Item::Real8},      // far past the largest double
        {"(BZ,F%d.2)", 1000, "1.5", Item::Real8},     // the zeros are fraction digits
        {"(BZ,E%d.2)", 1000, "1.5E1", Item::Real8},   // the zeros lengthen the exponent
        {"(BZ,E%d.2)", 1000, "1.5E-", Item::Real8},
        {"(BZ,1P,F%d.255)", 300, "7", Item::Real8},   // with a scale factor
        {"(BZ,G%d.250)", 260, "15", Item::Real8},
        {"(A%d)", 1000, "abcde", Item::Character4},
        {"(A%d)", 6, "abcde", Item::Character4},      // the rightmost four: the record's and one blank
        {"(BZ,Z%d)", 1000, "1", Item::Integer4},
        {"(BZ,Z%d)", 1000, "0", Item::Integer4},
        {"(BZ,B%d)", 31, "1", Item::Integer4},
        {"(L%d)", 1000, "T", Item::Integer4},
        {"(G%d.1)", 1000, "abcde", Item::Character4},
    };
    for (const Case &c : cases) {
        const std::string format = with_width(c.format, c.width);
        SCOPED_TRACE(format + " on '" + c.record + "'");
        std::string whole = c.record;
        whole.resize(static_cast<size_t>(c.width), ' ');
        EXPECT_EQ(read_one(format, c.record, c.item), read_one(format, whole, c.item));
    }
}

// The largest width on a 5-character record: the value of the record,
// without building a field of the width (which took seconds and 2 GiB).
TEST(InputPadding, LargestWidthCostsNoMoreThanTheRecord) {
    struct Case {
        const char *format;
        const char *record;
        Item item;
        Outcome expected;
    } cases[] = {
        {"(I%d)", "12345", Item::Integer4, {0, "12345"}},
        {"(BZ,I%d)", "12", Item::Integer4, {64, "0"}},
        {"(BZ,I%d)", "-0", Item::Integer4, {0, "0"}},
        {"(F%d.2)", "15", Item::Real8, {0, "0.14999999999999999"}},
        {"(BZ,F%d.2)", "15", Item::Real8, {64, "inf"}},
        {"(BZ,F%d.2)", "1.5", Item::Real8, {0, "1.5"}},
        {"(A%d)", "abcde", Item::Character4, {0, "    "}},
        {"(BZ,Z%d)", "0", Item::Integer4, {0, "0"}},
    };
    for (const Case &c : cases) {
        const std::string format = with_width(c.format, INT_MAX);
        SCOPED_TRACE(format + " on '" + c.record + "'");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_one(format, c.record, c.item), c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

}  // namespace
