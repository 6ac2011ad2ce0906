// A unit on a scratch file for namelist statements: connected as OPEN would
// leave it (record type, carriage control, line width, standard-conforming
// mode, DELIM=), the group description built the way compiled code lays it
// out, and the records written read back without their CR LF.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forrtl/lub.hpp"
#include "forrtl/lub_mgt.hpp"
#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_namelist.h"

namespace tvkrmd::test {

struct NmlMode {
    bool standard = false;
    uint8_t delim = 0;  // DELIM= of the connection: 0 none, '\'' or '"'
    uint16_t width = 80;
    uint8_t carriage = rtl::kCarriageList;
    uint8_t rec_type = rtl::kRecStreamLf;
    uint32_t flags2 = 0;
    uint32_t flags3 = 0;
};

struct NmlUnit : FileUnit {
    NmlUnit() : FileUnit("group.nml") {}

    void open(const std::string &content, const NmlMode &mode = {}) {
        detach();
        UnitSetup setup;
        setup.rec_type = mode.rec_type;
        setup.carriage = mode.carriage;
        attach(content, setup);
        with_unit(unit, [&](rtl::Lub *lub) {
            lub->output_width = mode.width;
            lub->flags1 |= rtl::f1::kDefaultRecl;
            lub->flags2 |= mode.flags2 | (mode.standard ? rtl::f2::kStandardMode : 0u);
            lub->flags3 |= mode.flags3;
            lub->delim_char = mode.delim;
        });
    }
    int32_t write(const CallBuilder &group, uint32_t ctl = 0) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_write_seq_nml(sb, unit, ctl, group.d(), group.a());
    }
    int32_t read(const CallBuilder &group, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_read_seq_nml(sb, unit, ctl, group.d(), group.a());
    }
    // The records written so far, split at CR LF.
    std::vector<std::string> records() const { return split_records(bytes()); }
};

using Records = std::vector<std::string>;

// Structure markers of a derived-type variable in a group description.
inline CallBuilder &struct_begin(CallBuilder &b, int32_t components, int32_t descriptors) {
    return b.item(TVKRMD_NML_STRUCT_BEGIN, 0).word(static_cast<uint32_t>(components)).word(static_cast<uint32_t>(descriptors));
}
inline CallBuilder &struct_end(CallBuilder &b) { return b.item(TVKRMD_NML_STRUCT_END, 0); }

}  // namespace tvkrmd::test
