// STUB (branch formats): stand-ins for pieces written on other branches, so
// that the format compiler and interpreter build and run before those land.
// Everything here is weak or private to the formats code; delete each part
// when main brings the real one:
//   - for__signal_error  (error signalling, branch diags)
//   - for__grow_output   (record layer, branch records)
//   - fmt_storage::*     (allocation primitives)
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/record_io.hpp"
#include "forrtl/stub_formats.hpp"

namespace tvkrmd::rtl {

namespace {

const char *stub_message(status_t status) {
    switch (fortran_number(status)) {
    case 8: return "internal consistency check failure, file %s, line %d";
    case 58: return "format syntax error at or near %.*s";
    default: return "";
    }
}

const char *stub_prefix(status_t status) {
    static const char *const prefixes[4] = {"forrtl: success", "forrtl: info", "forrtl: error", "forrtl: severe"};
    return prefixes[severity_of(status)];
}

}  // namespace

// Writes the report line as the report writer does; a severe status ends the
// process.
__attribute__((weak)) void for__signal_error(status_t status, int nargs, ...) {
    char message[400];
    va_list args;
    va_start(args, nargs);
    std::vsnprintf(message, sizeof message, stub_message(status), args);
    va_end(args);
    std::fprintf(stderr, "%s (%u): %s\r\n", stub_prefix(status), fortran_number(status), message);
    std::fflush(stderr);
    if (severity_of(status) == 3) std::_Exit(static_cast<int>(fortran_number(status) & 0xFF));
}

// Grows the record buffer so that `needed` bytes fit after rec_pos; the
// record end moves with the buffer end.
__attribute__((weak)) status_t for__grow_output(Lub *lub, uint32_t needed) {
    uint64_t pos = static_cast<uint64_t>(lub->rec_pos - lub->rec_buf);
    uint64_t end = static_cast<uint64_t>(lub->rec_end - lub->rec_buf);
    uint64_t tail = lub->buf_size > end ? lub->buf_size - end : 0;  // room kept after the record end
    uint64_t want = pos + needed;
    if (want <= end) return kSuccess;
    uint64_t size = ((want + tail + 511) / 512) * 512;
    if (size > 0x7FFFFFFFu) return severe(66);
    char *grown = static_cast<char *>(std::realloc(lub->rec_buf, size));
    if (!grown) return severe(66);
    uint64_t start = static_cast<uint64_t>(lub->rec_start - lub->rec_buf);
    std::memset(grown + lub->buf_size, 0, size - lub->buf_size);
    lub->rec_buf = grown;
    lub->rec_pos = grown + pos;
    lub->rec_start = grown + start;
    lub->rec_end = grown + (size - tail);
    lub->buf_size = static_cast<uint32_t>(size);
    return kSuccess;
}

namespace fmt_storage {

status_t get(uint32_t size, void **address) {
    *address = std::malloc(size ? size : 1);
    return *address ? kSuccess : severe(41);
}

status_t resize(uint32_t size, void **address) {
    void *grown = std::realloc(*address, size ? size : 1);
    if (!grown) return severe(41);
    *address = grown;
    return kSuccess;
}

void release(void *address) { std::free(address); }

}  // namespace fmt_storage

}  // namespace tvkrmd::rtl
