// CPU_TIME: the user and kernel time of the process, in seconds.
#include <ctime>

#include "platform/platform.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

// The process times in 100-nanosecond units times 1.0E-7; the C library's
// processor clock when the platform cannot tell.
double processor_seconds() {
    uint64_t user = 0, kernel = 0;
    if (platform::get_process_times(&user, &kernel)) return static_cast<double>(user + kernel) * 1.0E-7;
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace
}  // namespace tvkrmd::portlib

TVKRMD_API void for_cpusec(float *t) { *t = static_cast<float>(tvkrmd::portlib::processor_seconds()); }
TVKRMD_API void for_cpusec_t(double *t) { *t = tvkrmd::portlib::processor_seconds(); }
