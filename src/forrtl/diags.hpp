// Error signalling and reporting: the general error signal, the I/O error
// return, the report writer, OS error texts and the message catalog lookup.
// Every failure the program or the user sees goes through here.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

struct Lub;

// Catalog lookup: the message format of a status value (ending in CR LF), or
// nullptr when the status is not in the catalog.
const char *catalog_message(status_t status);

// Reports `status` with `nargs` printf arguments (I/O statuses: unit number
// and file name). Returns only when the severity is below severe.
void for__signal_error(status_t status, int nargs, ...);

// Reports `status` as for__signal_error does but never ends the process,
// whatever its severity: termination reports a unit that fails to close and
// goes on closing the others.
void for__report_continue(status_t status, int nargs, ...);

// Dispositions of the I/O error return.
enum IoDisposition : int { kIoKeep = 0, kIoRelease = 1, kIoConnectFailed = 2, kIoClose = 3 };

// The I/O error return: decides between returning a value to the program
// (IOSTAT=, ERR=, END=, EOR=) and reporting; returns the statement's value
// as a signed 16-bit value widened to 32 bits.
int32_t for__io_return(int disposition, status_t status, status_t iostat_status, Lub *lub);

// What the report writer shows, filled with designated initialisers; the
// fields left out keep these values.
struct ReportRequest {
    // The message: the catalog text of `status`; or, when `text` is given,
    // that text with the severity code `severity` (0..3).
    status_t status = kSuccess;
    const char *text = nullptr;
    uint32_t severity = 0;
    // The number shown: the low 16 bits of `number` when number_given, else
    // those of the status (of the severity code for a text).
    bool number_given = false;
    uint32_t number = 0;
    // The second format ("run-time error"): the statement class text of
    // report_class, then `extra` (may be null).
    bool second_format = false;
    int report_class = 0;
    const char *extra = nullptr;
    // The printf arguments of the message: `nargs` of them in *args. Without
    // arguments the message is shown as is.
    va_list *args = nullptr;
    int nargs = 0;
    // The input record of a failed READ, as render_input_record shows it:
    // when given, a line "invalid text is <input_text> in record number
    // <input_record>" (without the number when it is not positive) follows
    // the message in the same write.
    const char *input_text = nullptr;
    int32_t input_record = 0;
};

// The report writer (both report formats). A severe report ends the process.
void for__report(const ReportRequest &request);

// Characters of record text an input error report shows at most (a byte
// that is not printable ASCII takes four: \xHH).
inline constexpr size_t kInputTextWidth = 160;
// Room for a rendered input record: the text, the quotes, the two "..."
// markers of a cut record and the NUL.
inline constexpr size_t kInputTextSize = kInputTextWidth + 9;

// Renders the record [begin, end) for an input error report into `out`
// (kInputTextSize bytes): between double quotes, each byte outside printable
// ASCII as \xHH so that the report stays one line. A record wider than
// kInputTextWidth is cut to a window around `position` (the point the
// statement had reached), with "..." outside the quotes where text is left
// out.
void render_input_record(const char *begin, const char *end, const char *position, char *out);

// Reports an I/O status as for__signal_error does with the unit number and
// file name; `input_text` (may be null) is the rendered input record shown
// after the message, `record` its number.
void for__signal_io_error(status_t status, int32_t unit, const char *name, const char *input_text, int32_t record);

// Writes "<prefix>: <system text of code>" CR LF to standard error.
void for__print_os_error(const char *prefix, uint32_t code);

// Reports "internal consistency check failure" (8, severe: does not return)
// with the short module name of `source_file` (for example
// "forrtl/build/for_open" for src/forrtl/for_open.cpp) and the line.
[[noreturn]] void for__internal_check_failed(const char *source_file, int line);

// Writes the short module name of a source path into `out` (size bytes).
void module_name(const char *source_file, char *out, unsigned size);

// The boolean environment switch test: true when the value begins with T, t,
// Y or y, or is a nonzero number. A null value is false.
bool env_switch_is_true(const char *value);

// Reports an internal consistency failure at the current source position.
#define TVKRMD_INTERNAL_CHECK_FAILED() ::tvkrmd::rtl::for__internal_check_failed(__FILE__, __LINE__)

}  // namespace tvkrmd::rtl
