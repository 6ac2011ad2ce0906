// The report writer and the general error signal: turns a status value into
// the text on standard error and, for a severe status, ends the process.
// Also the OS error text, the FORT0 redirection and the error entries of the
// intrinsic and mathematics routines.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/msg_catalog.hpp"
#include "forrtl/termination.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/errors.h"

namespace tvkrmd::rtl {
namespace {

constexpr size_t kMessageBufferSize = 396;
constexpr size_t kOsTextBufferSize = 1024;
constexpr size_t kExtraLimit = 260;
constexpr uint32_t kDebugExceptionCode = 0xC0000025u;

// Bounded text assembly: appends stop at the capacity, the text stays
// NUL-terminated.
struct TextBuilder {
    char *data;
    size_t capacity;
    size_t length = 0;

    void append(const char *text, size_t count) {
        size_t room = capacity - 1 - length;
        if (count > room) count = room;
        std::memcpy(data + length, text, count);
        length += count;
        data[length] = '\0';
    }
    void append(const char *text) { append(text, std::strlen(text)); }
    void append_number(int value) {
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%i", value);
        append(digits, size_t(n));
    }
};

// FORT0: standard error goes to the named file, tried once per process. The
// file is opened before standard error is touched, so a name that cannot be
// opened leaves standard error working.
std::atomic<int> g_fort0_state{0};  // 0 not tried, 1 being tried, 2 done
std::atomic<uint32_t> g_fort0_thread{0};

void redirect_stderr_once() {
    if (g_fort0_state.load(std::memory_order_acquire) == 2) return;
    int expected = 0;
    if (g_fort0_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        g_fort0_thread.store(platform::current_thread_id(), std::memory_order_relaxed);
        const char *path = platform::environment_value("FORT0");
        if (path != nullptr && path[0] != '\0') platform::stderr_redirect_append(path);
        g_fort0_state.store(2, std::memory_order_release);
        return;
    }
    // Another thread is redirecting; a report from inside the redirection on
    // the same thread (a signal) must not wait for itself.
    if (g_fort0_thread.load(std::memory_order_relaxed) == platform::current_thread_id()) return;
    while (g_fort0_state.load(std::memory_order_acquire) != 2) platform::yield();
}

size_t bounded_length(const char *text, size_t limit) {
    const void *nul = std::memchr(text, '\0', limit);
    return nul != nullptr ? size_t(static_cast<const char *>(nul) - text) : limit;
}

bool ends_with_line_end(const char *text, size_t length) { return length > 0 && text[length - 1] == '\n'; }

// Expands the message format with `nargs` arguments from *args into `out`
// (kMessageBufferSize bytes). A text cut at the buffer size keeps its line
// end so that the next output starts on a new line.
void expand_message(const char *format, int nargs, va_list *args, char *out) {
    int n;
    if (nargs >= 1 && args != nullptr) {
        va_list copy;
        va_copy(copy, *args);
        n = std::vsnprintf(out, kMessageBufferSize, format, copy);
        va_end(copy);
    } else {
        n = std::snprintf(out, kMessageBufferSize, "%s", format);
    }
    if (n < 0) {
        out[0] = '\0';
        return;
    }
    if (size_t(n) >= kMessageBufferSize && ends_with_line_end(format, std::strlen(format))) {
        out[kMessageBufferSize - 3] = '\r';
        out[kMessageBufferSize - 2] = '\n';
    }
}

// The expansion of `format` with the arguments that follow, as a message.
void expand_with(char *out, const char *format, int nargs, ...) {
    va_list args;
    va_start(args, nargs);
    expand_message(format, nargs, &args, out);
    va_end(args);
}

// The line that shows a failed READ's input record, or an empty text.
void expand_input_line(const ReportRequest &r, char *out) {
    out[0] = '\0';
    if (r.input_text == nullptr) return;
    if (r.input_record > 0)
        expand_with(out, catalog_message_or_not_found(kStatusInvalidTextInRecord), 2, r.input_text, int(r.input_record));
    else
        expand_with(out, catalog_message_or_not_found(kStatusInvalidText), 1, r.input_text);
    if (out[0] != '\0' && !ends_with_line_end(out, std::strlen(out))) {
        // "Message not found" ends with LF alone; a cut text keeps CR LF.
        TextBuilder b{out, kMessageBufferSize, std::strlen(out)};
        b.append("\r\n");
    }
}

void write_first_format(int prefix_index, int shown, const char *message, const char *input_line) {
    char line[2 * kMessageBufferSize + 64];
    TextBuilder b{line, sizeof line};
    b.append(severity_prefix(prefix_index));
    b.append(" (");
    b.append_number(shown);
    b.append("): ");
    b.append(message);
    // Catalog texts end with CR LF; a caller's text may not, and the report
    // must still end its line.
    if (!ends_with_line_end(line, b.length)) b.append("\r\n");
    b.append(input_line);
    platform::stderr_write(line, b.length);
    platform::stderr_flush();
}

void write_second_format(int shown, int report_class, const char *extra, const char *message,
                         const char *input_line) {
    char line[2 * kMessageBufferSize + kExtraLimit + 64];
    TextBuilder b{line, sizeof line};
    b.append("\r\nrun-time error ");
    b.append(report_class == kClassMath ? "M" : "F");
    b.append_number(shown);
    b.append(statement_class_text(report_class));
    if (report_class >= 0 && report_class < 11) {
        if (extra != nullptr) b.append(extra, bounded_length(extra, kExtraLimit));
        b.append(message[0] != '\0' ? ")\r\n- " : ")\r\n");
    }
    b.append(message);
    b.append("\r\n");
    b.append(input_line);
    platform::stderr_write(line, b.length);
    platform::stderr_flush();
}

const char *env(const char *name) { return platform::environment_value(name); }

// Ends the process after a severe report.
[[noreturn]] void end_process(status_t status) {
    run_termination();
    if (env_switch_is_true(env("FOR_GENERATE_DEBUG_EXCEPTION")) && status != kStatusNoncontinuable)
        platform::raise_debug_exception(kDebugExceptionCode);
    const char *dump = env("f77_dump_flag");
    if (dump == nullptr) dump = env("tarvikfort_dump_flag");
    if (dump != nullptr && (dump[0] == 'Y' || dump[0] == 'y')) platform::abort_process();
    platform::exit_process(process_exit_code(status));
}

// Number of printf conversions in a format ("%%" is none).
int count_directives(const char *format) {
    int count = 0;
    for (const char *p = format; (p = std::strchr(p, '%')) != nullptr; ++p) {
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++count;
    }
    return count;
}

// Writes the report; a severe one ends the process unless `may_end` is false.
void report(const ReportRequest &r, bool may_end) {
    const bool from_catalog = r.text == nullptr;
    uint32_t severity = from_catalog ? severity_of(r.status) : (r.severity & 3u);
    uint32_t low = r.number_given ? (r.number & 0xFFFFu) : ((from_catalog ? r.status : r.severity) & 0xFFFFu);
    int shown = int16_t(uint16_t(low));
    int prefix_index = severity_index(severity);

    const char *format = from_catalog ? catalog_message_or_not_found(r.status) : r.text;
    char message[kMessageBufferSize];
    expand_message(format, r.nargs, r.args, message);
    char input_line[kMessageBufferSize];
    expand_input_line(r, input_line);

    redirect_stderr_once();
    if (r.second_format)
        write_second_format(shown, r.report_class, r.extra, message, input_line);
    else
        write_first_format(prefix_index, shown, message, input_line);

    if (prefix_index == 4 && may_end) end_process(from_catalog ? r.status : ((severity << 30) | low));
}

}  // namespace

bool env_switch_is_true(const char *value) {
    if (value == nullptr) return false;
    char c = value[0];
    if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
    // A number as the C library's atoi reads it: blanks, a sign, digits.
    const char *p = value;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0') return true;
    return false;
}

void for__report(const ReportRequest &request) { report(request, true); }

void for__signal_error(status_t status, int nargs, ...) {
    va_list args;
    va_start(args, nargs);
    report({.status = status, .args = &args, .nargs = nargs}, true);
    va_end(args);
}

namespace {

// Reports an I/O status with its unit number and file name (two printf
// arguments after nargs) and the input record of the request.
void report_io(ReportRequest request, int nargs, ...) {
    va_list args;
    va_start(args, nargs);
    request.args = &args;
    request.nargs = nargs;
    report(request, true);
    va_end(args);
}

bool printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }
size_t shown_width(char c) { return printable(static_cast<unsigned char>(c)) ? 1 : 4; }

}  // namespace

void for__signal_io_error(status_t status, int32_t unit, const char *name, const char *input_text, int32_t record) {
    report_io({.status = status, .input_text = input_text, .input_record = record}, 2, int(unit), name);
}

void render_input_record(const char *begin, const char *end, const char *position, char *out) {
    // The position may be left from another buffer (a record read that
    // failed): it is compared as a number, and kept within the record.
    const auto at = reinterpret_cast<uintptr_t>(position);
    if (at < reinterpret_cast<uintptr_t>(begin)) position = begin;
    if (at > reinterpret_cast<uintptr_t>(end)) position = end;
    size_t total = 0;
    for (const char *p = begin; p < end && total <= kInputTextWidth; ++p) total += shown_width(*p);
    const char *from = begin;
    const char *to = end;
    if (total > kInputTextWidth) {
        // Most of the room goes to the text that led up to the position (the
        // value or name being read ends there), the rest to what follows.
        from = to = position;
        size_t used = 0;
        while (from > begin && used + shown_width(from[-1]) <= kInputTextWidth * 3 / 4) used += shown_width(*--from);
        while (to < end && used + shown_width(*to) <= kInputTextWidth) used += shown_width(*to++);
        while (from > begin && used + shown_width(from[-1]) <= kInputTextWidth) used += shown_width(*--from);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    TextBuilder b{out, kInputTextSize};
    out[0] = '\0';
    if (from > begin) b.append("...");
    b.append("\"");
    for (const char *p = from; p < to; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (printable(c)) {
            b.append(p, 1);
            continue;
        }
        const char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        b.append(escaped, 4);
    }
    b.append("\"");
    if (to < end) b.append("...");
}

void for__report_continue(status_t status, int nargs, ...) {
    va_list args;
    va_start(args, nargs);
    report({.status = status, .args = &args, .nargs = nargs}, false);
    va_end(args);
}

void for__print_os_error(const char *prefix, uint32_t code) {
    char text[kOsTextBufferSize];
    const char *system = platform::system_text(code);
    if (system != nullptr)
        std::snprintf(text, sizeof text, "%s", system);
    else
        std::snprintf(text, sizeof text, "FormatMessage failed for sysmem message number %i", int(code));
    redirect_stderr_once();
    char line[kOsTextBufferSize + 64];
    TextBuilder b{line, sizeof line};
    b.append(prefix != nullptr ? prefix : "forrtl");
    b.append(": ");
    b.append(text);
    b.append("\r\n");
    platform::stderr_write(line, b.length);
    platform::stderr_flush();
}

void module_name(const char *source_file, char *out, unsigned size) {
    if (size == 0) return;
    TextBuilder b{out, size};
    out[0] = '\0';
    const char *path = source_file != nullptr ? source_file : "unknown";
    // The component after the last "src/" is the library directory.
    const char *dir = nullptr;
    for (const char *p = path; (p = std::strstr(p, "src/")) != nullptr; p += 4) dir = p + 4;
    const char *base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    const char *dot = std::strrchr(base, '.');
    size_t base_len = dot != nullptr ? size_t(dot - base) : std::strlen(base);
    if (dir != nullptr && dir < base) {
        const char *slash = std::strchr(dir, '/');
        b.append(dir, size_t(slash - dir));
        b.append("/build/");
    }
    b.append(base, base_len);
}

void for__internal_check_failed(const char *source_file, int line) {
    char name[128];
    module_name(source_file, name, sizeof name);
    for__signal_error(kStatusInternalCheckFailure, 2, name, line);
    // The status is severe: the report does not return.
    platform::exit_process(process_exit_code(kStatusInternalCheckFailure));
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd;

// Errors of the intrinsic and mathematics routines: catalog status 540 + n,
// severe; n = -2 stands for 90 (630).
TVKRMD_API void _FF_error(int32_t n, int32_t report_class, ...) {
    (void)report_class;
    if (n == -2) n = 90;
    if (n < 0 || n > 219) TVKRMD_INTERNAL_CHECK_FAILED();
    status_t status = rtl::kStatusSubscriptOutOfRange + uint32_t(n);
    const char *format = rtl::catalog_message_or_not_found(status);
    va_list args;
    va_start(args, report_class);
    rtl::for__report({.status = status, .args = &args, .nargs = rtl::count_directives(format)});
    va_end(args);
}

// A text composed by the mathematics routines, reported as severe with the
// number given; class 15 (MATH) uses the second format. The text is shown as
// given: further arguments are not applied to it.
TVKRMD_API void _FF_puterr(int32_t number, const char *text, int32_t report_class, ...) {
    rtl::for__report({.text = text != nullptr ? text : "",
                      .severity = 3,
                      .number_given = true,
                      .number = uint32_t(number),
                      .second_format = report_class == rtl::kClassMath,
                      .report_class = report_class});
}

// The names the mathematics routines call the two error entries by.
TVKRMD_API void __FF_error(int32_t n, int32_t report_class, ...) __attribute__((alias("_FF_error")));
TVKRMD_API void __FF_puterr(int32_t number, const char *text, int32_t report_class, ...)
    __attribute__((alias("_FF_puterr")));
