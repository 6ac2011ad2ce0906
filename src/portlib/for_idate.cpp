// IDATE in its three integer kinds: the local month, day and year modulo 100.
#include "portlib/clock_now.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

template <typename Int>
void idate(Int *month, Int *day, Int *year) {
    platform::TimeOfDay t{};
    local_now(&t);
    *month = static_cast<Int>(t.month);
    *day = static_cast<Int>(t.day);
    *year = static_cast<Int>(t.year % 100);
}

}  // namespace
}  // namespace tvkrmd::portlib

TVKRMD_API void for_idate(int16_t *month, int16_t *day, int16_t *year) {
    tvkrmd::portlib::idate(month, day, year);
}
TVKRMD_API void for_jdate(int32_t *month, int32_t *day, int32_t *year) {
    tvkrmd::portlib::idate(month, day, year);
}
TVKRMD_API void for_kdate(int64_t *month, int64_t *day, int64_t *year) {
    tvkrmd::portlib::idate(month, day, year);
}
