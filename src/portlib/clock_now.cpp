// The date and time routines' reading of the platform clock, and the fixed
// reading that tests set. The seconds are the platform's universal count,
// 64 bits wide, so that no reading wraps in 2038.
#include "portlib/clock_now.hpp"

#include <atomic>

namespace tvkrmd::portlib {
namespace {

// The fixed reading: `fixed` is set last and cleared first, so a reader that
// sees it set sees the moment stored before it.
constinit std::atomic<bool> g_fixed{false};
constinit std::atomic<int64_t> g_fixed_seconds{0};
constinit std::atomic<int32_t> g_fixed_nanoseconds{0};

}  // namespace

Now clock_now() {
    if (g_fixed.load(std::memory_order_acquire))
        return {g_fixed_seconds.load(std::memory_order_relaxed), g_fixed_nanoseconds.load(std::memory_order_relaxed)};
    int64_t seconds = 0, nanoseconds = 0;
    if (!platform::get_unix_time(&seconds, &nanoseconds)) return {0, 0};
    return {seconds, static_cast<int32_t>(nanoseconds)};
}

bool broken_down(const Now &now, bool local, platform::TimeOfDay *out) {
    return platform::break_down_time(now.seconds, now.nanoseconds / 1000000, local, out);
}

bool local_now(platform::TimeOfDay *out) { return broken_down(clock_now(), true, out); }

void set_fixed_clock(int64_t seconds, int32_t nanoseconds) {
    g_fixed_seconds.store(seconds, std::memory_order_relaxed);
    g_fixed_nanoseconds.store(nanoseconds, std::memory_order_relaxed);
    g_fixed.store(true, std::memory_order_release);
}

void use_system_clock() { g_fixed.store(false, std::memory_order_release); }

bool set_clock_local(const platform::TimeOfDay &local) {
    if (!g_fixed.load(std::memory_order_acquire)) return platform::set_local_time(local);
    int64_t seconds = 0;
    if (!platform::make_local_time(local, &seconds)) return false;
    set_fixed_clock(seconds, local.milliseconds * 1000000);
    return true;
}

}  // namespace tvkrmd::portlib
