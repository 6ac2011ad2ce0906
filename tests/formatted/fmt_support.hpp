// Helpers of the formatted-statement tests: the unit shape of a direct
// connection. Formats, file units and control-word names come from
// tests/support and the public headers.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/compiled_format.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::test {

inline UnitSetup direct_setup(uint32_t recl) {
    UnitSetup s;
    s.rec_type = rtl::kRecFixed;
    s.carriage = rtl::kCarriageNone;
    s.recl = recl;
    s.extra_flags1 = rtl::f1::kDirect;
    return s;
}

}  // namespace tvkrmd::test
