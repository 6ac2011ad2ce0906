// Connects a unit to an already open handle the way OPEN does (connected,
// form, record type, carriage control, record buffer, shared file record),
// for tests of the statement frame and the transfer families that must not
// depend on OPEN itself.
#pragma once
#include <cstdint>
#include <string>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::test {

struct UnitSetup {
    int32_t unit = 10;
    platform::handle_t handle = platform::kInvalidHandle;
    bool formatted = true;
    uint8_t rec_type = rtl::kRecStreamLf;
    uint8_t carriage = rtl::kCarriageList;
    uint32_t recl = 0;          // 0: a default record length of 1024
    uint32_t extra_flags1 = 0;  // e.g. f1::kReadOnly, f1::kDirect
    uint32_t extra_flags2 = 0;  // e.g. f2::kPadRecords, f2::kStandardMode
    std::string name = "test.dat";
};

// Returns 0 or the status of the failing step. The unit is released again.
tvkrmd::status_t attach_unit(const UnitSetup &setup);
// Closes the handle (unless it is a standard one), frees what attach_unit
// gave the unit and frees the unit.
void detach_unit(int32_t unit);

}  // namespace tvkrmd::test
