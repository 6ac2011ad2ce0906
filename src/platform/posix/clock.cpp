// Clocks: local and universal time of day, elapsed time counters and the
// processor time of the process.
#include <sys/resource.h>
#include <time.h>

#include <cerrno>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"
#include "platform/time_parts.hpp"

namespace tvkrmd::platform {
namespace {

// Converts between the realtime clock, seconds since the epoch and TimeOfDay records, and reads
// elapsed and processor time. Outgoing conversions break seconds into a struct tm and hand it to
// time_of_day_from_parts; the way back runs through make_local_time, which set_local_time relies
// on before it sets the clock. Local conversions call tzset first so that a changed TZ counts. The
// tick and performance counters read the monotonic clock instead, so setting the time of day does
// not make them jump.
bool time_of_day(bool local, TimeOfDay *out) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return fail_with_errno();
    struct tm parts;
    // localtime_r reads TZ only once; tzset picks up a changed TZ (cheap
    // when nothing changed).
    if (local) tzset();
    bool ok = local ? localtime_r(&now.tv_sec, &parts) != nullptr : gmtime_r(&now.tv_sec, &parts) != nullptr;
    if (!ok) return fail_with(kErrorInvalidParameter);
    // Nanoseconds are cut, not rounded, to milliseconds: 999999999 gives 999. tm_gmtoff is in
    // seconds east of UTC, so 7200 becomes 120 minutes.
    time_of_day_from_parts(parts, static_cast<int32_t>(now.tv_nsec / 1000000L),
                           local ? static_cast<int32_t>(parts.tm_gmtoff / 60) : 0, out);
    return true;
}

}  // namespace

bool get_local_time(TimeOfDay *out) { return time_of_day(true, out); }

bool get_system_time(TimeOfDay *out) { return time_of_day(false, out); }

int64_t unix_time_seconds() { return static_cast<int64_t>(time(nullptr)); }

bool get_unix_time(int64_t *seconds, int64_t *nanoseconds) {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return fail_with_errno();
    if (seconds != nullptr) *seconds = static_cast<int64_t>(now.tv_sec);
    if (nanoseconds != nullptr) *nanoseconds = static_cast<int64_t>(now.tv_nsec);
    return true;
}

bool break_down_time(int64_t seconds, int32_t milliseconds, bool local, TimeOfDay *out) {
    time_t t = static_cast<time_t>(seconds);
    struct tm parts;
    if (local) tzset();
    bool ok = local ? localtime_r(&t, &parts) != nullptr : gmtime_r(&t, &parts) != nullptr;
    if (!ok) return fail_with(kErrorInvalidParameter);
    time_of_day_from_parts(parts, milliseconds, local ? static_cast<int32_t>(parts.tm_gmtoff / 60) : 0, out);
    return true;
}

bool make_local_time(const TimeOfDay &local, int64_t *seconds) {
    struct tm parts = parts_of_local_time(local);
    tzset();
    // mktime returns -1 both on failure and for the valid second before the epoch, so errno is
    // cleared here to tell the two apart below.
    errno = 0;
    time_t t = mktime(&parts);
    if (t == static_cast<time_t>(-1) && errno != 0) return fail_with(kErrorInvalidParameter);
    *seconds = static_cast<int64_t>(t);
    return true;
}

bool set_local_time(const TimeOfDay &local) {
    int64_t seconds = 0;
    if (!make_local_time(local, &seconds)) return false;
    // make_local_time yields whole seconds only, so the milliseconds are added here: 250 becomes
    // 250000000 ns.
    struct timespec when = {static_cast<time_t>(seconds), static_cast<long>(local.milliseconds) * 1000000L};
    if (clock_settime(CLOCK_REALTIME, &when) != 0) return fail_with_errno();
    return true;
}

uint64_t tick_count_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Counts nanoseconds, the unit performance_frequency reports; the two must change together.
int64_t performance_counter() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int64_t performance_frequency() { return 1000000000LL; }

bool get_process_times(uint64_t *user_100ns, uint64_t *kernel_100ns) {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return fail_with_errno();
    // Converts to 100 ns units: 1 s and 500000 us give 10000000 + 5000000 = 15000000.
    auto units = [](const struct timeval &t) {
        return static_cast<uint64_t>(t.tv_sec) * 10000000u + static_cast<uint64_t>(t.tv_usec) * 10u;
    };
    if (user_100ns != nullptr) *user_100ns = units(usage.ru_utime);
    if (kernel_100ns != nullptr) *kernel_100ns = units(usage.ru_stime);
    return true;
}

}  // namespace tvkrmd::platform
