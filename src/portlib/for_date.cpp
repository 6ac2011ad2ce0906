// DATE and TIME: the local date as DD-MON-YY and the local time as hh:mm:ss,
// into a character argument or a numeric buffer.
#include "portlib/clock_now.hpp"
#include "portlib/date_text.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

constexpr int32_t kDateLength = 9;
constexpr int32_t kTimeLength = 8;

constexpr char kMonths[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

void date_text(char out[kDateLength]) {
    platform::TimeOfDay t{};
    local_now(&t);
    // The month indexes the table, so a value outside 1..12, such as the 0 of the zeroed t, falls
    // back to 1 (JAN).
    int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    char *p = put_digits(out, t.day, 2);
    *p++ = '-';
    std::memcpy(p, kMonths[month - 1], 3);
    p[3] = '-';
    // p + 4 skips the three letters and the dash; year 2024 gives "24", which fills the ninth
    // character with no terminator after it.
    put_digits(p + 4, t.year % 100, 2);
}

void time_text(char out[kTimeLength]) {
    platform::TimeOfDay t{};
    local_now(&t);
    put_digits(out, t.hour, 2);
    out[2] = ':';
    put_digits(out + 3, t.minute, 2);
    out[5] = ':';
    put_digits(out + 6, t.second, 2);
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API void for_date(char *text, int32_t length) {
    char buffer[kDateLength];
    date_text(buffer);
    // The text is cut or blank-padded to the argument: length 12 gets three trailing blanks,
    // length 6 only "DD-MON".
    store_text(text, length, buffer, kDateLength, true);
}

// The length is ignored and all nine characters are written directly, so the buffer must hold at
// least 9 bytes.
TVKRMD_API void for_date_numeric(void *buffer, int32_t) {
    date_text(static_cast<char *>(buffer));
}

TVKRMD_API void for_time(char *text, int32_t length) {
    char buffer[kTimeLength];
    time_text(buffer);
    store_text(text, length, buffer, kTimeLength, true);
}

// Needs room for 8 bytes, whatever length is passed.
TVKRMD_API void for_time_numeric(void *buffer, int32_t) {
    time_text(static_cast<char *>(buffer));
}
