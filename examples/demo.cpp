// Demo: a program that calls the run-time library the way compiled Fortran
// code does (docs/binary-interface.md), with the public call builder of
// include/tvkrmd/call_builder.hpp. Each step shows
// the Fortran statement it stands for. It grows as the library grows.
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tvkrmd/alloc.h"
#include "tvkrmd/call_builder.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/cvt_integer.h"
#include "tvkrmd/errors.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/io_list_input.h"
#include "tvkrmd/open.h"
#include "tvkrmd/startup.h"

namespace {

using tvkrmd::CallBuilder;

// Unit numbers of the program (units 5 and 6 are the console).
constexpr int32_t kTableUnit = 10;
constexpr int32_t kMissingUnit = 11;
constexpr int32_t kStandardOutput = 6;
constexpr int32_t kDefaultUnit = -1;  // PRINT *

// A call with its keyword or item list ended.
CallBuilder open_call(const char *file, const char *status) {
    CallBuilder c;
    c.keyword_text(TVKRMD_KW_FILE, file).keyword_text(TVKRMD_KW_STATUS, status).end();
    return c;
}

// PRINT *, 'X =', N
void print_star() {
    int32_t n = 42;
    CallBuilder c;
    c.chars("X =").ref(&n).end();
    for_write_seq_lis(c.sb, kDefaultUnit, 0, c.d(), c.a());
}

// OPEN (10, FILE='table.txt', STATUS='REPLACE')
// DO I = 1, 5: WRITE (10, '(I4, F10.4, ES14.5)') I, SQRT(I*1D0), EXP(I*1D0)
// CLOSE (10)
void write_table() {
    CallBuilder open = open_call("table.txt", "REPLACE");
    for_open(open.sb, kTableUnit, 0, open.d(), open.a());
    const auto fmt = tvkrmd::format_text("(I4, F10.4, ES14.5)");
    for (int32_t i = 1; i <= 5; ++i) {
        double root = 1, grow = 1;
        for (int k = 0; k < 40; ++k) root = 0.5 * (root + i / root);
        for (int k = 0; k < i; ++k) grow *= 2.718281828459045;
        CallBuilder w;
        w.ref(&i).ref(&root).ref(&grow).end();
        for_write_seq_fmt(w.sb, kTableUnit, TVKRMD_CTL_RUNTIME_FORMAT, w.d(), w.a(), &fmt);
    }
    CallBuilder close;
    close.end();
    for_close(close.sb, kTableUnit, 0, close.d(), close.a());
}

// OPEN (10, FILE='table.txt', STATUS='OLD')
// READ (10, '(I4, F10.4, ES14.5)', END=...) ... until the end of the file
// CLOSE (10, STATUS='DELETE')
void read_table() {
    CallBuilder open = open_call("table.txt", "OLD");
    for_open(open.sb, kTableUnit, 0, open.d(), open.a());
    const auto fmt = tvkrmd::format_text("(I4, F10.4, ES14.5)");
    double total = 0;
    int32_t records = 0;
    for (;;) {
        int32_t i = 0;
        double root = 0, grow = 0;
        CallBuilder r;
        r.ref(&i).ref(&root).ref(&grow).end();
        const uint32_t ctl = TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END | TVKRMD_CTL_RUNTIME_FORMAT;
        if (for_read_seq_fmt(r.sb, kTableUnit, ctl, r.d(), r.a(), &fmt) != 0) break;  // end of file or error
        total += root;
        ++records;
    }
    CallBuilder close;
    close.keyword_text(TVKRMD_KW_DISPOSE, "DELETE").end();
    for_close(close.sb, kTableUnit, 0, close.d(), close.a());
    CallBuilder p;
    p.chars("records read back:").ref(&records).chars(", sum of roots:").ref(&total).end();
    for_write_seq_lis(p.sb, kStandardOutput, 0, p.d(), p.a());
}

// OPEN (11, FILE='missing.txt', STATUS='OLD', IOSTAT=IOS)
// PRINT *, 'IOSTAT =', IOS; CALL ERRSNS (...)
void open_error() {
    CallBuilder open = open_call("missing.txt", "OLD");
    int32_t ios = for_open(open.sb, kMissingUnit, TVKRMD_CTL_IOSTAT, open.d(), open.a());
    int32_t status = 0, os_error = 0, zero1 = 0, unit = 0, zero2 = 0;
    for_errsns(&status, &os_error, &zero1, &unit, &zero2);
    int32_t number = status & 0xFFFF;  // the Fortran error number is the low half
    CallBuilder p;
    p.chars("OPEN of a missing file: IOSTAT =").ref(&ios).chars(", ERRSNS unit").ref(&unit)
        .chars(", error").ref(&number).end();
    for_write_seq_lis(p.sb, kStandardOutput, 0, p.d(), p.a());
}

// WRITE (LINE, '(A, I5.3, F8.2)') 'value', 7, 3.14159D0; READ (LINE(6:), *) K, X
void internal_files() {
    char line[24] = {};
    const int32_t value_length = 5;  // LINE(6:) starts after 'value'
    int32_t seven = 7;
    double pi = 3.14159;
    const auto fmt = tvkrmd::format_text("(A, I5.3, F8.2)");
    CallBuilder w;
    w.chars(line, sizeof line).chars("value").ref(&seven).ref(&pi).end();
    for_write_int_fmt(w.sb, TVKRMD_CTL_RUNTIME_FORMAT, w.d(), w.a(), &fmt);
    int32_t k = 0;
    double x = 0;
    CallBuilder r;
    r.chars(line + value_length, sizeof line - value_length).ref(&k).ref(&x).end();
    for_read_int_lis(r.sb, 0, r.d(), r.a());
    CallBuilder p;
    p.chars("internal file '").chars(line, sizeof line).chars("' read back as").ref(&k).ref(&x).end();
    for_write_seq_lis(p.sb, kStandardOutput, 0, p.d(), p.a());
}

// The integer conversions behind I, B, O and Z editing, called directly.
void integer_conversions() {
    char field[16];
    cvt_unsigned_to_text(48879, 8, 16, 1, field);
    std::printf(" Z8 of 48879 is [%.8s]\n", field);
    std::fflush(stdout);
}

// ALLOCATE and DEALLOCATE with STAT=: the second ALLOCATE of an allocated
// array returns 151, a DEALLOCATE of an unallocated one 153.
void allocation() {
    void *array = nullptr;
    int32_t first = for_alloc_allocatable(4000, &array, TVKRMD_ALLOC_STAT);
    int32_t again = for_alloc_allocatable(4000, &array, TVKRMD_ALLOC_STAT);
    for_dealloc_allocatable(array, TVKRMD_ALLOC_STAT);
    int32_t twice = for_dealloc_allocatable(nullptr, TVKRMD_ALLOC_STAT);
    CallBuilder p;
    p.chars("ALLOCATE STAT =").ref(&first).chars(", again").ref(&again).chars(", DEALLOCATE twice")
        .ref(&twice).end();
    for_write_seq_lis(p.sb, kStandardOutput, 0, p.d(), p.a());
}

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    // The library writes records with their CR LF as they stand; the
    // program's own printf line must not gain a CR from the C stream's
    // text mode either, so that the output is the same on every target.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for_rtl_init_(&argc, argv);
    print_star();
    write_table();
    read_table();
    open_error();
    internal_files();
    integer_conversions();
    allocation();
    // STOP 'demo finished': the message goes to standard error, every unit
    // is closed, and the process ends with exit code 0.
    static const char kMessage[] = "demo finished";
    for_stop(kMessage, sizeof kMessage - 1);
}
