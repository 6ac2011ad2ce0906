// Demo: a program that calls the run-time library the way compiled Fortran
// code does. It grows as the library grows.
#include <cstdio>
#include <cstring>

#include "tvkrmd/alloc.h"
#include "tvkrmd/cvt_integer.h"
#include "tvkrmd/errors.h"

namespace {

void show_field(const char *what, const char *field, int width, uint32_t result) {
    std::printf("%-28s [%.*s] result %u\n", what, width, field, result);
}

// The integer conversions behind I, B, O and Z editing.
void integer_conversions() {
    char field[32];
    show_field("I8 of -12345", field, 8, cvt_integer_to_text(-12345, 8, 1, 0, field));
    show_field("I6.4 of 42", field, 6, cvt_integer_to_text(42, 6, 4, 0, field));
    show_field("I3 of 12345 (too narrow)", field, 3, cvt_integer_to_text(12345, 3, 1, 0, field));
    show_field("Z8 of 48879", field, 8, cvt_unsigned_to_text(48879, 8, 16, 1, field));
    show_field("B8 of 5", field, 8, cvt_unsigned_to_text(5, 8, 2, 1, field));
    int32_t value = 0;
    uint32_t result = cvt_text_to_integer("  -77", 5, 0, &value);
    std::printf("%-28s %d result %u\n", "read '  -77'", value, result);
}

// ALLOCATE and DEALLOCATE with STAT=: the second ALLOCATE of an allocated
// array returns 151, a DEALLOCATE of an unallocated one 153.
void allocation() {
    void *array = nullptr;
    int32_t stat = for_alloc_allocatable(4000, &array, TVKRMD_ALLOC_STAT);
    std::printf("ALLOCATE (4000 bytes), STAT=%d, allocated: %s\n", stat, array ? "yes" : "no");
    stat = for_alloc_allocatable(4000, &array, TVKRMD_ALLOC_STAT);
    std::printf("ALLOCATE again, STAT=%d (already allocated)\n", stat);
    stat = for_dealloc_allocatable(array, TVKRMD_ALLOC_STAT);
    std::printf("DEALLOCATE, STAT=%d\n", stat);
    stat = for_dealloc_allocatable(nullptr, TVKRMD_ALLOC_STAT);
    std::printf("DEALLOCATE again, STAT=%d (not allocated)\n", stat);
}

// ERRSNS: no I/O error has happened, so the record is all zeros.
void errsns() {
    int32_t iostat = -1, os_error = -1, zero1 = -1, unit = -1, zero2 = -1;
    for_errsns(&iostat, &os_error, &zero1, &unit, &zero2);
    std::printf("ERRSNS: iostat %d, OS error %d, unit %d\n", iostat, os_error, unit);
}

}  // namespace

int main() {
    integer_conversions();
    allocation();
    errsns();
    return 0;
}
