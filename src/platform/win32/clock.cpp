// Clocks: local and universal time of day, elapsed time counters and the
// processor time of the process. Local time follows the C library's time
// zone rules (TZ when it is set, else the system's zone).
#include <time.h>

#include "platform/platform.hpp"
#include "platform/time_parts.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

// Now, in seconds since 1970 and milliseconds.
void now(int64_t *seconds, int32_t *milliseconds, int64_t *nanoseconds) {
    // The system clock gives seconds and fraction in one reading, so callers that take both get
    // parts of the same moment.
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    // FILETIME counts 100 ns units from 1601, so the distance to 1970 is taken off. The high half
    // is widened before the shift, since a 32-bit value cannot be shifted by 32.
    int64_t units = ((static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) - 116444736000000000LL;
    *seconds = units / 10000000LL;
    // A fraction of 1234567 units gives 123 milliseconds (cut, not rounded) or 123456700
    // nanoseconds.
    int64_t fraction = units % 10000000LL;
    if (milliseconds != nullptr) *milliseconds = static_cast<int32_t>(fraction / 10000);
    if (nanoseconds != nullptr) *nanoseconds = fraction * 100;
}

}  // namespace

// Both time-of-day queries end here. The milliseconds pass through unchanged, and out is written
// only when the conversion succeeds.
bool break_down_time(int64_t seconds, int32_t milliseconds, bool local, TimeOfDay *out) {
    __time64_t t = static_cast<__time64_t>(seconds);
    struct tm parts;
    // Rereads TZ, so that a change of the environment during the run takes effect.
    if (local) _tzset();
    bool ok = local ? _localtime64_s(&parts, &t) == 0 : _gmtime64_s(&parts, &t) == 0;
    if (!ok) return fail_with(kErrorInvalidParameter);
    int32_t offset = 0;
    if (local) {
        // The local fields read as universal time, minus the moment itself.
        struct tm as_utc = parts;
        // One hour east of Greenwich, t = 0 has the local fields 01:00; read as universal time
        // they give 3600, so the offset is 60. West of it the offset is negative. A copy is passed
        // because the call may rewrite its argument.
        offset = static_cast<int32_t>((_mkgmtime64(&as_utc) - t) / 60);
    }
    time_of_day_from_parts(parts, milliseconds, offset, out);
    return true;
}

bool get_local_time(TimeOfDay *out) {
    int64_t seconds;
    int32_t milliseconds;
    now(&seconds, &milliseconds, nullptr);
    return break_down_time(seconds, milliseconds, true, out);
}

bool get_system_time(TimeOfDay *out) {
    int64_t seconds;
    int32_t milliseconds;
    now(&seconds, &milliseconds, nullptr);
    return break_down_time(seconds, milliseconds, false, out);
}

int64_t unix_time_seconds() {
    int64_t seconds;
    now(&seconds, nullptr, nullptr);
    return seconds;
}

bool get_unix_time(int64_t *seconds, int64_t *nanoseconds) {
    int64_t s, ns;
    now(&s, nullptr, &ns);
    if (seconds != nullptr) *seconds = s;
    if (nanoseconds != nullptr) *nanoseconds = ns;
    return true;
}

// Only the date and the time down to seconds count. Fields out of range are carried over by the C
// library: 32 January becomes 1 February.
bool make_local_time(const TimeOfDay &local, int64_t *seconds) {
    struct tm parts = parts_of_local_time(local);
    _tzset();
    __time64_t t = _mktime64(&parts);
    if (t == static_cast<__time64_t>(-1)) return fail_with(kErrorInvalidParameter);
    *seconds = static_cast<int64_t>(t);
    return true;
}

bool set_local_time(const TimeOfDay &local) {
    SYSTEMTIME when = {};
    when.wYear = static_cast<WORD>(local.year);
    when.wMonth = static_cast<WORD>(local.month);
    when.wDay = static_cast<WORD>(local.day);
    when.wHour = static_cast<WORD>(local.hour);
    when.wMinute = static_cast<WORD>(local.minute);
    when.wSecond = static_cast<WORD>(local.second);
    when.wMilliseconds = static_cast<WORD>(local.milliseconds);
    if (SetLocalTime(&when)) return true;
    // Without the privilege the interface says "access denied".
    DWORD error = GetLastError();
    return fail_with(error == ERROR_PRIVILEGE_NOT_HELD ? kErrorAccessDenied : error);
}

// The 64-bit count does not wrap after 49.7 days as the 32-bit one does.
uint64_t tick_count_ms() { return GetTickCount64(); }

int64_t performance_counter() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

// Divides differences of performance_counter: 5000000 counts at a frequency of 10000000 are half a
// second.
int64_t performance_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// The times are sums over the threads of the process, so they can exceed the elapsed time.
bool get_process_times(uint64_t *user_100ns, uint64_t *kernel_100ns) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return fail_with_os_error();
    auto units = [](const FILETIME &t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    if (user_100ns != nullptr) *user_100ns = units(user);
    if (kernel_100ns != nullptr) *kernel_100ns = units(kernel);
    return true;
}

}  // namespace tvkrmd::platform
