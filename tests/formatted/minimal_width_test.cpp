// Output descriptors with a width of 0 (I0, O0, Z0, B0, F0.d) through an
// internal WRITE: the field is as wide as the value needs. A table of
// fixed expectations, and the same table compared with what a gfortran
// program writes for it (skipped when gfortran is not installed).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "fmt_support.hpp"
#include "support/child_process.hpp"
#include "support/gfortran.hpp"
#include "support/scratch_files.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

// One value of one type, as the item and as a Fortran constant.
struct Value {
    int type;
    unsigned char bytes[8];
    std::string fortran;  // the constant in Fortran source
    std::string shown;    // for messages

    template <typename T>
    static Value of(int type, T v, std::string fortran) {
        Value value{type, {}, std::move(fortran), {}};
        std::memcpy(value.bytes, &v, sizeof v);
        value.shown = value.fortran;
        return value;
    }
};

Value i1(int8_t v) { return Value::of(5, v, v == INT8_MIN ? "(-127_1-1_1)" : std::to_string(v) + "_1"); }
Value i4(int32_t v) {
    // The most negative value has no literal of its own.
    return Value::of(9, v, v == INT32_MIN ? "(-2147483647-1)" : std::to_string(v));
}
Value i8(int64_t v) {
    return Value::of(11, v, v == INT64_MIN ? "(-9223372036854775807_8-1_8)" : std::to_string(v) + "_8");
}
Value r8(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17ed0", v);
    std::string f = text;  // NaN and Infinity have no constant: never given to gfortran
    if (f.find('e') != std::string::npos) f.replace(f.find('e'), 1, "d");
    f.resize(f.size() - 2);  // the exponent letter is the kind
    return Value::of(48, v, f);
}
Value r4(float v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9ee0", static_cast<double>(v));
    std::string f = text;
    f.resize(f.size() - 2);
    return Value::of(26, v, f);
}

// The field of one value written by an internal WRITE with the format
// "('[',<descriptor>,']')", the brackets included, trailing blanks cut.
std::string written(const std::string &descriptor, const Value &v) {
    const std::string source = "('['," + descriptor + ",']')";
    Format format(source.c_str());
    char record[600];
    CallBuilder b;
    b.chars(record, sizeof record).ref(v.type, v.bytes).end();
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_write_int_fmt(sb, 0, b.d(), b.a(), format.arg(0)), 0) << descriptor << " " << v.shown;
    std::string text(record, sizeof record);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

struct Row {
    const char *descriptor;
    Value value;
    const char *field;  // between the brackets
};

// The rows, each also compared with gfortran. No real value here is an
// exact decimal tie at the digits shown (this library rounds those away
// from zero, gfortran to even) or a negative value that rounds to zero
// (written here as a positive zero).
const std::vector<Row> &rows() {
    static const std::vector<Row> table = {
        {"I0", i4(42), "42"},
        {"I0", i4(0), "0"},
        {"I0", i4(-42), "-42"},
        {"I0", i4(INT32_MIN), "-2147483648"},
        {"I0", i4(INT32_MAX), "2147483647"},
        {"I0", i8(INT64_MIN), "-9223372036854775808"},
        {"I0", i1(-128), "-128"},
        {"I0.0", i4(0), " "},  // m = 0 and a zero value: one blank
        {"I0.0", i4(7), "7"},
        {"I0.3", i4(7), "007"},
        {"I0.3", i4(-7), "-007"},
        {"I0.12", i4(12345), "000000012345"},
        {"SP,I0", i4(42), "+42"},
        {"SP,I0", i4(0), "+0"},
        {"B0", i4(0), "0"},
        {"B0", i4(42), "101010"},
        {"B0", i4(-42), "11111111111111111111111111010110"},
        {"B0", i1(-1), "11111111"},
        {"B0.0", i4(0), " "},
        {"B0.8", i4(5), "00000101"},
        {"O0", i4(42), "52"},
        {"O0", i4(-42), "37777777726"},
        {"O0", i8(INT64_MIN), "1000000000000000000000"},
        {"O0.4", i4(8), "0010"},
        {"Z0", i4(42), "2A"},
        {"Z0", i4(-42), "FFFFFFD6"},
        {"Z0", i8(INT64_MIN), "8000000000000000"},
        {"Z0", i1(-1), "FF"},
        {"Z0.4", i4(42), "002A"},
        {"Z0", r8(1.0), "3FF0000000000000"},
        {"F0.3", r8(3.14159), "3.142"},
        {"F0.3", r8(-2.71828), "-2.718"},
        {"F0.3", r8(0.0), "0.000"},
        {"F0.3", r8(0.0421), "0.042"},
        {"F0.0", r8(0.0421), "0."},
        {"F0.0", r8(-0.7), "-1."},
        {"F0.1", r8(123456.789), "123456.8"},
        {"F0.2", r8(-98765.4321), "-98765.43"},
        {"F0.3", r8(1e10), "10000000000.000"},
        {"F0.5", r8(0.6), "0.60000"},
        {"F0.20", r8(0.1), "0.10000000000000000555"},
        {"SP,F0.2", r8(3.14159), "+3.14"},
        {"SP,F0.2", r8(0.0421), "+0.04"},
        {"1P,F0.2", r8(3.14159), "31.42"},
        {"F0.3", r4(3.14159f), "3.142"},
        {"F0.2", r4(-98765.4321f), "-98765.43"},
        {"F0.0", r4(123456.789f), "123457."},
        {"F0.4", r4(0.6f), "0.6000"},
        {"F0.1", r8(1e22), "10000000000000000000000.0"},
    };
    return table;
}

// The optional zero before the point is written here and not by gfortran:
// removed from both before they are compared.
std::string without_optional_zero(std::string field) {
    for (size_t at = field.find("0."); at != std::string::npos; at = field.find("0.", at + 1)) {
        const bool alone = at == 0 || field[at - 1] == '[' || field[at - 1] == '-' || field[at - 1] == '+';
        if (alone) field.erase(at, 1);
    }
    return field;
}

TEST(MinimalWidth, FieldsAreAsWideAsTheValue) {
    for (const Row &r : rows())
        EXPECT_EQ(written(r.descriptor, r.value), std::string("[") + r.field + "]")
            << r.descriptor << " " << r.value.shown;
}

// The special values and a field of the minimal width among others; a
// record that grows to hold it.
TEST(MinimalWidth, SpecialValuesAndNeighbours) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(written("F0.3", r8(std::nan(""))), "[NaN]");
    EXPECT_EQ(written("F0.3", r8(-inf)), "[-Infinity]");
    EXPECT_EQ(written("F0.3", r8(inf)), "[Infinity]");
    // The largest double: 309 integer digits.
    const std::string huge = written("F0.1", r8(std::numeric_limits<double>::max()));
    EXPECT_EQ(huge.size(), 2u + 309 + 2) << huge;
    EXPECT_EQ(huge.substr(0, 7), "[179769");

    char record[24];
    std::memset(record, '#', sizeof record);
    const int32_t a = 5, b = -123;
    const double x = 2.5;
    Format format("(I0,1X,I0,':',F0.2,'|',I0)");
    CallBuilder call;
    call.chars(record, sizeof record).ref(TVKRMD_TYPE_INT4, &a).ref(TVKRMD_TYPE_INT4, &b).ref(TVKRMD_TYPE_REAL8, &x).ref(TVKRMD_TYPE_INT4, &a).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_write_int_fmt(sb, 0, call.d(), call.a(), format.arg(0)), 0);
    EXPECT_EQ(std::string(record, sizeof record), "5 -123:2.50|5           ");

    // A field of the minimal width that the internal record cannot hold.
    char tiny[3];
    const int32_t wide = 123456;
    Format small("(I0)");
    CallBuilder over;
    over.chars(tiny, sizeof tiny).ref(TVKRMD_TYPE_INT4, &wide).end();
    EXPECT_NE(for_write_int_fmt(sb, TVKRMD_CTL_IOSTAT, over.d(), over.a(), small.arg(TVKRMD_CTL_IOSTAT)), 0);
}

// A sequential record grows to hold the fields, as for any width.
TEST(MinimalWidth, SequentialRecordGrowsForTheFields) {
    FileUnit u;
    UnitSetup setup;
    setup.recl = 16;
    u.attach("", setup);
    const double big = 1e300;
    const int32_t n = -7;
    Format format("(F0.2,'/',I0)");
    CallBuilder call;
    call.ref(TVKRMD_TYPE_REAL8, &big).ref(TVKRMD_TYPE_INT4, &n).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_write_seq_fmt(sb, u.unit, 0, call.d(), call.a(), format.arg(0)), 0);
    const std::string bytes = u.bytes();
    ASSERT_EQ(bytes.size(), 301u + 3 + 3 + 2) << bytes;
    EXPECT_EQ(bytes.substr(0, 4), "1000");
    EXPECT_EQ(bytes.substr(301), ".00/-7\r\n");
}

// Input with a width of 0 is not changed: I0 reads an empty field.
TEST(MinimalWidth, InputWidthZeroReadsNothing) {
    char record[] = "42  ";
    int32_t v = 99;
    Format format("(I0)");
    CallBuilder call;
    call.chars(record, 4).ref(TVKRMD_TYPE_INT4, &v).end();
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_read_int_fmt(sb, 0, call.d(), call.a(), format.arg(0)), 0);
    EXPECT_EQ(v, 0);
}

// gfortran on the PATH, or empty.
std::string find_gfortran() {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/gfortran";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string fortran_type(int type) {
    switch (type) {
    case 5: return "integer(1)";
    case 9: return "integer(4)";
    case 11: return "integer(8)";
    case 26: return "real(4)";
    default: return "real(8)";
    }
}

TEST(MinimalWidth, SameFieldsAsGfortran) {
    if (const char *why = tvkrmd::test::gfortran_unavailable()) GTEST_SKIP() << why;
    const std::string gfortran = find_gfortran();
    if (gfortran.empty()) GTEST_SKIP() << "gfortran is not installed: the comparison is skipped";
    // One WRITE per row, each value in a variable of its type.
    std::string program = "program minimal\n";
    const auto &table = rows();
    for (size_t i = 0; i < table.size(); ++i)
        program += "  " + fortran_type(table[i].value.type) + " :: v" + std::to_string(i) + " = " +
                   table[i].value.fortran + "\n";
    for (size_t i = 0; i < table.size(); ++i)
        program += "  write(*, \"('['," + std::string(table[i].descriptor) + ",']')\") v" + std::to_string(i) + "\n";
    program += "end program minimal\n";
    TempDir dir;
    write_file(dir.file("minimal.f90"), program);
    const ChildResult built = run_program({gfortran, "-o", dir.file("minimal"), dir.file("minimal.f90")});
    ASSERT_EQ(built.exit_code, 0) << built.err;
    const ChildResult ran = run_program({dir.file("minimal")});
    ASSERT_EQ(ran.exit_code, 0) << ran.err;
    std::stringstream lines(ran.out);
    for (const Row &r : table) {
        std::string theirs;
        ASSERT_TRUE(std::getline(lines, theirs)) << r.descriptor;
        theirs.erase(theirs.find_last_not_of(' ') + 1);
        EXPECT_EQ(without_optional_zero(written(r.descriptor, r.value)), without_optional_zero(theirs))
            << r.descriptor << " " << r.value.shown;
    }
}

}  // namespace
