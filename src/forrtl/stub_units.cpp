// TEMPORARY STUBS so that the library links while the pieces the unit table
// calls are being written elsewhere. Each block goes as soon as the real code
// arrives: the allocator, the error signal and I/O error return, and the record writer.
#include <cstdio>
#include <cstdlib>

#include "forrtl/diags.hpp"
#include "forrtl/record_io.hpp"
#include "forrtl/stub_units.hpp"

// ---- allocator (stub: the C heap)
namespace tvkrmd::rtl {

status_t for__get_vm(uint32_t size, uint32_t, void **word) {
    *word = std::malloc(size ? size : 1);
    return *word ? kSuccess : severe(41);
}

// ---- error signal and I/O error return (stub: report and stop on severe)
void for__signal_error(status_t status, int, ...) {
    std::fprintf(stderr, "forrtl: status 0x%08x\n", status);
    if (severity_of(status) == 3) std::exit(static_cast<int>(status & 0xFF ? status & 0xFF : 255));
}
int32_t for__io_return(int, status_t status, status_t iostat_status, Lub *) {
    if (severity_of(status) == 3) for__signal_error(status, 0);
    return static_cast<int16_t>(fortran_number(iostat_status));
}

}  // namespace tvkrmd::rtl

extern "C" int32_t for_deallocate(void *address) {
    std::free(address);
    return 0;
}

namespace tvkrmd::rtl {

// ---- record writer (stub: nothing written)
status_t for__put_record(Lub *) { return kSuccess; }

}  // namespace tvkrmd::rtl
