// The I/O workloads of bench/io/*.f90, done by calling the library's entries
// the way compiled code does, plus lower bounds that produce or parse the
// same text with std::to_chars / std::from_chars into one buffer. Each
// workload prints the seconds its loop took.
//
//   io_workloads <workload>      workloads: see kWorkloads below
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forrtl/fmt_comp.hpp"
#include "tvkrmd/abi.h"
#include "tvkrmd/call_builder.hpp"

extern "C" {
int32_t for_open(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args);
int32_t for_close(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args);
int32_t for_write_seq_lis(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args);
int32_t for_read_seq_lis(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args);
int32_t for_write_seq_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args,
                          const void *format);
int32_t for_read_seq_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args,
                         const void *format);
int32_t for_write_int_fmt(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args,
                          const void *format);
}

namespace {

// Number of values or records per workload. The ES loops step by 3, so i runs 1, 4, ..., 1000000
// and they handle 333334 records, while the list-directed reads take 1000000 records of three
// values each.
constexpr int kValues = 1000000;
// The single unit that the file workloads share. Each closes it before returning, and main runs
// one workload per process.
constexpr int32_t kUnit = 10;

// Each workload builds its call's descriptor and argument words once, before
// its loop, as compiled code has them laid out in its frame.
using tvkrmd::CallBuilder;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// OPEN (10, FILE=name, STATUS=status)
void open_unit(const char *name, const char *status) {
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder call;
    call.keyword_text(TVKRMD_KW_FILE, name).keyword_text(TVKRMD_KW_STATUS, status).end();
    // A nonzero result ends the run here, so no time is ever printed for a loop over a unit that
    // did not open.
    if (int32_t r = for_open(sb, kUnit, 0, call.d(), call.a())) {
        std::fprintf(stderr, "OPEN failed: %d\n", r);
        std::exit(1);
    }
}

void close_unit() {
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder call;
    call.end();
    for_close(sb, kUnit, 0, call.d(), call.a());
}

// A format compiled once, as compiled code carries its formats.
uint8_t *compiled_format(const char *text) {
    // The length excludes the terminating null, and the block is needed only while the format is
    // being compiled.
    tvkrmd_format_text block{static_cast<int32_t>(std::strlen(text)), 0, text};
    uint8_t *compiled = nullptr;
    if (tvkrmd::rtl::for__fmt_compile(&block, &compiled) != 0) {
        std::fprintf(stderr, "format does not compile: %s\n", text);
        std::exit(1);
    }
    return compiled;
}

double lis_write_real8() {
    open_unit("lis_real8.txt", "REPLACE");
    // The argument words refer to x by address, so x must outlive the loop. Assigning to it
    // changes what the next call writes without rebuilding the call.
    double x = 0;
    CallBuilder call;
    call.ref(&x).end();
    auto start = Clock::now();
    for (int i = 1; i <= kValues; ++i) {
        x = static_cast<double>(i) * 1.0000001 / 7.0;
        // Every statement starts with its own zeroed block, so nothing carries over from the
        // previous record.
        uintptr_t sb[3] = {0, 0, 0};
        for_write_seq_lis(sb, kUnit, 0, call.d(), call.a());
    }
    // Closing comes before the clock is read, so its cost is part of the reported time. Opening is
    // not.
    close_unit();
    return seconds_since(start);
}

// Fills one record for both fmt_write_es and lower_fmt_write_es, so the two format identical
// values. For i = 1 they are about 0.142857, 6.6e-5 and -1.0e7, which mixes signs and magnitudes.
void three_values(int i, double *v) {
    v[0] = static_cast<double>(i) / 7.0;
    v[1] = static_cast<double>(i + 1) * 3.3e-5;
    v[2] = -static_cast<double>(i + 2) * 1.0e7 / 3.0;
}

double fmt_write_es() {
    open_unit("fmt_es.txt", "REPLACE");
    uint8_t *format = compiled_format("(3ES24.16)");
    double v[3];
    CallBuilder call;
    call.ref(&v[0]).ref(&v[1]).ref(&v[2]).end();
    auto start = Clock::now();
    for (int i = 1; i <= kValues; i += 3) {
        three_values(i, v);
        uintptr_t sb[3] = {0, 0, 0};
        for_write_seq_fmt(sb, kUnit, 0, call.d(), call.a(), format);
    }
    close_unit();
    return seconds_since(start);
}

// Needs the fmt_es.txt that fmt_write_es leaves behind. The loop bounds match the writer's, so it
// asks for exactly as many records as were written.
double fmt_read_es() {
    open_unit("fmt_es.txt", "OLD");
    uint8_t *format = compiled_format("(3ES24.16)");
    double v[3], sum = 0;
    CallBuilder call;
    call.ref(&v[0]).ref(&v[1]).ref(&v[2]).end();
    auto start = Clock::now();
    for (int i = 1; i <= kValues; i += 3) {
        uintptr_t sb[3] = {0, 0, 0};
        for_read_seq_fmt(sb, kUnit, 0, call.d(), call.a(), format);
        sum += v[0] + v[1] + v[2];
    }
    close_unit();
    // Makes the sum count as used. On a match, an extra line would come before the time.
    if (sum == 12345.0) std::printf("%g\n", sum);
    return seconds_since(start);
}

// Formats into the 10-character array c instead of a unit, so there is nothing to open or close.
// The largest value, 7000000, has seven digits and fits the field.
double int_write_i10() {
    uint8_t *format = compiled_format("(I10)");
    char c[10];
    int32_t value = 0;
    CallBuilder call;
    call.chars(c, 10).ref(&value).end();
    int sum = 0;
    auto start = Clock::now();
    for (int i = 1; i <= kValues; ++i) {
        value = i * 7;
        uintptr_t sb[3] = {0, 0, 0};
        for_write_int_fmt(sb, 0, call.d(), call.a(), format);
        // Reads the last digit written, which makes the result of each call used.
        sum += c[9];
    }
    if (sum == 1) std::printf("%d\n", sum);
    return seconds_since(start);
}

template <class T>
double lis_read_three(const char *name) {
    open_unit(name, "OLD");
    T v[3];
    CallBuilder call;
    call.ref(&v[0]).ref(&v[1]).ref(&v[2]).end();
    T sum = 0;
    auto start = Clock::now();
    for (int i = 0; i < kValues; ++i) {
        uintptr_t sb[3] = {0, 0, 0};
        for_read_seq_lis(sb, kUnit, 0, call.d(), call.a());
        sum += v[0] - v[1] + v[2];
    }
    close_unit();
    if (sum == 1) std::printf("%g\n", static_cast<double>(sum));
    return seconds_since(start);
}

double lis_read_int3() { return lis_read_three<int32_t>("int3.txt"); }
double lis_read_real3() { return lis_read_three<double>("real3.txt"); }

// ---- lower bounds: the same text through std::to_chars / std::from_chars.

// One ES24.16 field: right-justified d.dddddddddddddddde+xx with a two-digit
// signed exponent, as the format gives it.
char *put_es24_16(char *out, double x) {
    // Sixteen decimals need at most 19 characters with the sign, plus the exponent, so 40 is
    // ample.
    char digits[40];
    auto r = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::scientific, 16);
    size_t n = static_cast<size_t>(r.ptr - digits);
    // The search is bounded by n because to_chars writes no terminating null. x must be finite,
    // since infinities and NaNs have no exponent to find.
    char *e = static_cast<char *>(std::memchr(digits, 'e', n));
    size_t mantissa = static_cast<size_t>(e - digits);
    // The 2 stands for the 'e' and the exponent's sign. For -1.0e7 the text is
    // -1.0000000000000000e+07: n is 23, mantissa 19 and exponent_digits 2, so field is 23 and one
    // blank goes in front.
    size_t exponent_digits = n - mantissa - 2;
    size_t field = mantissa + 4;  // E, sign, two digits
    std::memset(out, ' ', 24 - field);
    char *p = out + 24 - field;
    std::memcpy(p, digits, mantissa);
    p += mantissa;
    *p++ = 'E';
    *p++ = e[1];
    // Only two exponent digits have a place in the field. The values from three_values stay below
    // 1e13 in magnitude, well within that.
    if (exponent_digits == 1) {
        *p++ = '0';
        *p++ = e[2];
    } else {
        *p++ = e[2];
        *p++ = e[3];
    }
    return out + 24;
}

double lower_fmt_write_es() {
    // Binary mode keeps the explicit CR LF pairs as written, with no newline translation on any
    // platform.
    FILE *f = std::fopen("fmt_es_lower.txt", "wb");
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    double v[3];
    auto start = Clock::now();
    for (int i = 1; i <= kValues; i += 3) {
        // A record takes 3 * 24 + 2 = 74 bytes, so 80 free bytes always hold the next one. The
        // check must come before formatting, because put_es24_16 does no bounds checking.
        if (used + 80 > buffer.size()) {
            std::fwrite(buffer.data(), 1, used, f);
            used = 0;
        }
        three_values(i, v);
        char *p = buffer.data() + used;
        for (double x : v) p = put_es24_16(p, x);
        *p++ = '\r';
        *p++ = '\n';
        used = static_cast<size_t>(p - buffer.data());
    }
    // Writes the records still in the buffer since the last flush.
    std::fwrite(buffer.data(), 1, used, f);
    std::fclose(f);
    return seconds_since(start);
}

// Reads the whole file in 64 KiB pieces. A file that cannot be opened gives an empty string, for
// which lower_read_three parses no lines.
std::string slurp(const char *name) {
    std::string bytes;
    FILE *f = std::fopen(name, "rb");
    if (!f) return bytes;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
    std::fclose(f);
    return bytes;
}

template <class T>
double lower_read_three(const char *name) {
    // The clock starts before the file is loaded, so reading it from disk counts here, just as
    // record input counts in lis_read_three.
    auto start = Clock::now();
    std::string text = slurp(name);
    const char *p = text.data(), *end = p + text.size();
    T sum = 0;
    int lines = 0;
    while (p < end && lines < kValues) {
        T v[3];
        for (T &x : v) {
            while (p < end && (*p == ' ' || *p == ',')) ++p;
            // from_chars does not skip leading blanks, hence the loop above. It returns the
            // position just past the number, where the search for the next one resumes.
            auto r = std::from_chars(p, end, x);
            p = r.ptr;
        }
        while (p < end && *p != '\n') ++p;
        // Steps over the newline. If p stayed on it, the separator loop would not pass it and the
        // next number would fail to parse.
        ++p;
        ++lines;
        sum += v[0] - v[1] + v[2];
    }
    if (sum == 1) std::printf("%g\n", static_cast<double>(sum));
    return seconds_since(start);
}

double lower_read_int3() { return lower_read_three<int32_t>("int3.txt"); }
double lower_read_real3() { return lower_read_three<double>("real3.txt"); }

// Input files of the READ workloads, written once by the run script.
double generate_inputs() {
    // Binary mode ends each line with a bare '\n' on every platform.
    FILE *ints = std::fopen("int3.txt", "wb");
    FILE *reals = std::fopen("real3.txt", "wb");
    for (int i = 0; i < kValues; ++i) {
        // The remainder keeps the first number between -50000 and 50002. For i = 1 the line holds
        // -49963, 1 and -3.
        std::fprintf(ints, " %d %d %d\n", i * 37 % 100003 - 50000, i, -i * 3);
        // Mixes comma and blank separators, both of which the readers must accept. Seventeen
        // significant digits are enough to recover a double exactly. For i = 0 the line holds 0,
        // 0.25 and 0.000000e+00.
        std::fprintf(reals, " %.17g, %.17g %.6e\n", i / 7.0, i * 1.0e-3 + 0.25, -i * 1.5e5);
    }
    std::fclose(ints);
    std::fclose(reals);
    // Nothing is timed. The zero only fits the signature that Workload expects, and main prints it
    // as 0.0000.
    return 0;
}

// Pairs a command-line name with a function that returns the seconds to print.
struct Workload {
    const char *name;
    double (*run)();
};

// Some entries depend on files from earlier runs: generate_inputs must precede the int3 and real3
// readers, and fmt_write_es must precede fmt_read_es.
constexpr Workload kWorkloads[] = {
    {"lis_write_real8", lis_write_real8},   {"fmt_write_es", fmt_write_es},
    {"fmt_read_es", fmt_read_es},           {"int_write_i10", int_write_i10},
    {"lis_read_int3", lis_read_int3},       {"lis_read_real3", lis_read_real3},
    {"lower_fmt_write_es", lower_fmt_write_es}, {"lower_read_int3", lower_read_int3},
    {"lower_read_real3", lower_read_real3}, {"generate_inputs", generate_inputs},
};

}  // namespace

int main(int argc, char **argv) {
    // Exactly one argument is accepted. A wrong count and an unknown name both fall through to the
    // usage message and exit status 2.
    if (argc == 2) {
        for (const auto &w : kWorkloads) {
            if (std::strcmp(argv[1], w.name) == 0) {
                std::printf("%10.4f\n", w.run());
                return 0;
            }
        }
    }
    std::fprintf(stderr, "usage: io_workloads <workload>\n");
    return 2;
}
