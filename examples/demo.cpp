// Demo: a program that calls the run-time library the way compiled Fortran
// code does (the binary interface of include/tvkrmd/abi.h). Each step shows
// the Fortran statement it stands for. It grows as the library grows.
#include <cstdio>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tvkrmd/alloc.h"
#include "tvkrmd/close.h"
#include "tvkrmd/cvt_integer.h"
#include "tvkrmd/errors.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/io_list_input.h"
#include "tvkrmd/open.h"
#include "tvkrmd/startup.h"

namespace {

// The descriptor and argument streams of one call, laid out as compiled
// code lays them out: two descriptor bytes per item (four per keyword),
// 32-bit argument words, an address in one word on a 32-bit target and in
// two (low half first) on a 64-bit host.
struct Call {
    std::vector<signed char> desc;
    std::vector<uint32_t> args;
    uintptr_t sb[3] = {0, 0, 0};

    Call &item(int type, int item_class) {
        desc.push_back(static_cast<signed char>(type));
        desc.push_back(static_cast<signed char>(item_class));
        return *this;
    }
    Call &keyword(int code) {
        // A CHARACTER keyword value: type 56, class 4, then the code.
        for (int b : {56, 4, code, 0}) desc.push_back(static_cast<signed char>(b));
        return *this;
    }
    Call &addr(const void *p) {
        auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        args.push_back(static_cast<uint32_t>(v));
        if (sizeof(uintptr_t) == 8) args.push_back(static_cast<uint32_t>(v >> 32));
        return *this;
    }
    Call &text(const char *s) {
        args.push_back(static_cast<uint32_t>(std::strlen(s)));
        return addr(s);
    }
    Call &chars(const char *s) { return item(56, 4).text(s); }
    Call &int4(int32_t *p) { return item(9, 3).addr(p); }
    Call &real8(double *p) { return item(48, 3).addr(p); }
    Call &end() {
        item(1, 0);
        while (desc.size() % 4) desc.push_back(0);
        return *this;
    }
    const signed char *d() const { return desc.data(); }
    const uint32_t *a() const { return args.data(); }
};

constexpr uint32_t kIostat = 1;  // control word bit 0: IOSTAT= or ERR= present
constexpr uint32_t kFormatText = 1u << 3;  // the format argument is run-time text

tvkrmd_format_text format(const char *text) { return {static_cast<int32_t>(std::strlen(text)), 0, text}; }

// PRINT *, 'X =', N
void print_star() {
    int32_t n = 42;
    Call c;
    c.chars("X =").int4(&n).end();
    for_write_seq_lis(c.sb, -1, 0, c.d(), c.a());
}

// OPEN (10, FILE='table.txt', STATUS='REPLACE')
// DO I = 1, 5: WRITE (10, '(I4, F10.4, ES14.5)') I, SQRT(I*1D0), EXP(I*1D0)
// CLOSE (10)
void write_table() {
    Call open;
    open.keyword(13).keyword(26).end();
    open.text("table.txt").text("REPLACE");
    for_open(open.sb, 10, 0, open.d(), open.a());
    const auto fmt = format("(I4, F10.4, ES14.5)");
    for (int32_t i = 1; i <= 5; ++i) {
        double root = 1, grow = 1;
        for (int k = 0; k < 40; ++k) root = 0.5 * (root + i / root);
        for (int k = 0; k < i; ++k) grow *= 2.718281828459045;
        Call w;
        w.int4(&i).real8(&root).real8(&grow).end();
        for_write_seq_fmt(w.sb, 10, kFormatText, w.d(), w.a(), &fmt);
    }
    Call close;
    close.end();
    for_close(close.sb, 10, 0, close.d(), close.a());
}

// OPEN (10, FILE='table.txt', STATUS='OLD')
// READ (10, '(I4, F10.4, ES14.5)') ... until END=
// CLOSE (10, STATUS='DELETE')
void read_table() {
    Call open;
    open.keyword(13).keyword(26).end();
    open.text("table.txt").text("OLD");
    for_open(open.sb, 10, 0, open.d(), open.a());
    const auto fmt = format("(I4, F10.4, ES14.5)");
    double total = 0;
    int records = 0;
    for (;;) {
        int32_t i = 0;
        double root = 0, grow = 0;
        Call r;
        r.int4(&i).real8(&root).real8(&grow).end();
        if (for_read_seq_fmt(r.sb, 10, kIostat | 2 | kFormatText, r.d(), r.a(), &fmt) != 0) break;  // END= or error
        total += root;
        ++records;
    }
    Call close;
    close.keyword(12).end();
    close.text("DELETE");
    for_close(close.sb, 10, 0, close.d(), close.a());
    Call p;
    int32_t count = records;
    double sum = total;
    p.chars("records read back:").int4(&count).chars(", sum of roots:").real8(&sum).end();
    for_write_seq_lis(p.sb, 6, 0, p.d(), p.a());
}

// OPEN (11, FILE='missing.txt', STATUS='OLD', IOSTAT=IOS)
// PRINT *, 'IOSTAT =', IOS; CALL ERRSNS (...)
void open_error() {
    Call open;
    open.keyword(13).keyword(26).end();
    open.text("missing.txt").text("OLD");
    int32_t ios = for_open(open.sb, 11, kIostat, open.d(), open.a());
    int32_t status = 0, os_error = 0, zero1 = 0, unit = 0, zero2 = 0;
    for_errsns(&status, &os_error, &zero1, &unit, &zero2);
    int32_t number = status & 0xFFFF;
    Call p;
    p.chars("OPEN of a missing file: IOSTAT =").int4(&ios).chars(", ERRSNS unit").int4(&unit)
        .chars(", error").int4(&number).end();
    for_write_seq_lis(p.sb, 6, 0, p.d(), p.a());
}

// WRITE (LINE, '(A, I5.3, F8.2)') 'value', 7, 3.14159D0; READ (LINE(6:), *) K, X
void internal_files() {
    char line[24];
    int32_t seven = 7;
    double pi = 3.14159;
    const auto fmt = format("(A, I5.3, F8.2)");
    Call w;
    w.item(56, 4).args.push_back(sizeof line);
    w.addr(line).chars("value").int4(&seven).real8(&pi).end();
    for_write_int_fmt(w.sb, kFormatText, w.d(), w.a(), &fmt);
    int32_t k = 0;
    double x = 0;
    Call r;
    r.item(56, 4).args.push_back(sizeof line - 5);
    r.addr(line + 5).int4(&k).real8(&x).end();
    for_read_int_lis(r.sb, 0, r.d(), r.a());
    Call p;
    p.chars("internal file '").item(56, 4).args.push_back(sizeof line);
    p.addr(line).chars("' read back as").int4(&k).real8(&x).end();
    for_write_seq_lis(p.sb, 6, 0, p.d(), p.a());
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
    Call p;
    p.chars("ALLOCATE STAT =").int4(&first).chars(", again").int4(&again).chars(", DEALLOCATE twice")
        .int4(&twice).end();
    for_write_seq_lis(p.sb, 6, 0, p.d(), p.a());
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
    for_stop("demo finished", 13);
}
