// The BACKSPACE workloads of bench/position/*.f90, done through the
// library's entries the way compiled code calls them. The unformatted READ
// of one INTEGER*8 is the record layer's read of the next record under the
// unit's lock (the unformatted statements are built elsewhere). Each
// workload prints the seconds its loop took.
//
//   position_workloads generate_inputs | bsp_variable | bsp_stream_lf
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forrtl/fmt_comp.hpp"
#include "forrtl/get.hpp"
#include "forrtl/lub_mgt.hpp"
#include "tvkrmd/call_builder.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/open.h"
#include "tvkrmd/position.h"

namespace {

// Each workload repeats read, backspace, read, so every pass moves forward by one net record and
// the loop walks through the whole file. The files must exist first, because OPEN asks for
// STATUS='OLD'; generate_inputs creates both in the current directory. OPEN and CLOSE stay outside
// the timed part. Failures end the process at once, with a code for the step: 1 for OPEN, 2 for
// BACKSPACE, 3 for the unformatted read, 4 for the formatted read, 5 for compiling the format.
constexpr int kRecords = 100000;
constexpr int32_t kUnit = 10;
using Clock = std::chrono::steady_clock;

// OPEN (10, FILE=name, STATUS='OLD', FORM=form)
void open_unit(const char *name, const char *form) {
    uintptr_t sb[3] = {0, 0, 0};
    tvkrmd::CallBuilder call;
    call.keyword_text(TVKRMD_KW_FILE, name).keyword_text(TVKRMD_KW_STATUS, "OLD").keyword_text(TVKRMD_KW_FORM, form).end();
    if (int32_t r = for_open(sb, kUnit, 0, call.d(), call.a())) {
        std::fprintf(stderr, "OPEN failed: %d\n", r);
        std::exit(1);
    }
}

void close_unit() {
    uintptr_t sb[3] = {0, 0, 0};
    tvkrmd::CallBuilder call;
    call.end();
    for_close(sb, kUnit, 0, call.d(), call.a());
}

void backspace() {
    uintptr_t sb[3] = {0, 0, 0};
    if (for_backspace(sb, kUnit, 0) != 0) std::exit(2);
}

int64_t read_value() {
    using namespace tvkrmd::rtl;
    Lub *lub = nullptr;
    uintptr_t sb[3] = {0, 0, 0};
    // The order matters: the record is fetched only once the acquire has succeeded and set lub.
    if (for_lub_acquire(kUnit, &lub, sb, kStmtRead) != 0 || for__get_record(lub) != 0) std::exit(3);
    int64_t v = 0;
    // Copying the bytes avoids assuming that the record data is aligned for an int64_t.
    std::memcpy(&v, lub->rec_pos, sizeof v);
    // No READ entry is called here, so the end of the statement is done by hand: count the record,
    // clear the statement flags, then release the unit acquired above.
    lub->rec_number += 1;
    lub->flags1 &= ~f1::kStatementFlags;
    for_lub_release(kUnit);
    return v;
}

void generate_inputs() {
    std::FILE *f = std::fopen("variable.dat", "wb");
    for (int64_t i = 1; i <= kRecords; ++i) {
        // Each record is 16 bytes: the length 8, the value, and the length again, which lets a
        // reader step back from the record's end.
        const uint32_t len = 8;
        std::fwrite(&len, 4, 1, f);
        std::fwrite(&i, 8, 1, f);
        std::fwrite(&len, 4, 1, f);
    }
    std::fclose(f);
    f = std::fopen("lines.txt", "wb");
    for (int i = 1; i <= kRecords; ++i) std::fprintf(f, "line number %d of the file\n", i);
    std::fclose(f);
}

double bsp_variable() {
    open_unit("variable.dat", "UNFORMATTED");
    int64_t sum = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < kRecords; ++i) {
        // Pass i reads the value i + 1 twice, but only the read after the backspace is added, so
        // the sum must be 1 + 2 + ... + 100000 = 5000050000.
        read_value();
        backspace();
        sum += read_value();
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    close_unit();
    if (sum != int64_t(kRecords) * (kRecords + 1) / 2) std::fprintf(stderr, "wrong sum %lld\n", (long long)sum);
    return s;
}

double bsp_stream_lf() {
    open_unit("lines.txt", "FORMATTED");
    // A format compiled once, as compiled code carries its formats.
    static const tvkrmd_format_text text{3, 0, "(A)"};
    uint8_t *format = nullptr;
    if (tvkrmd::rtl::for__fmt_compile(&text, &format) != 0) std::exit(5);
    char line[40];
    tvkrmd::CallBuilder call;
    // The longest line, the one numbered 100000, has 30 characters and fits in the 40. The list is
    // built once and used by each read.
    call.chars(line, sizeof line).end();
    long total = 0;
    auto read_line = [&] {
        uintptr_t sb[3] = {0, 0, 0};
        if (for_read_seq_fmt(sb, kUnit, 0, call.d(), call.a(), format) != 0) std::exit(4);
    };
    auto t0 = Clock::now();
    for (int i = 0; i < kRecords; ++i) {
        read_line();
        backspace();
        read_line();
        // Lines begin with 'l', so a total of zero means that no text arrived.
        total += line[0];
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    close_unit();
    if (total == 0) std::fprintf(stderr, "nothing read\n");
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string w = argc > 1 ? argv[1] : "";
    if (w == "generate_inputs") {
        generate_inputs();
        return 0;
    }
    // A negative time marks an unknown workload name; the steady clock cannot give one.
    double s = w == "bsp_variable" ? bsp_variable() : w == "bsp_stream_lf" ? bsp_stream_lf() : -1;
    if (s < 0) {
        std::fprintf(stderr, "usage: position_workloads generate_inputs|bsp_variable|bsp_stream_lf\n");
        return 1;
    }
    std::printf("%.4f\n", s);
    return 0;
}
