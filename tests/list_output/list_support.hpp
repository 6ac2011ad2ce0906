// A file unit for list-directed output tests: unit 10 on a scratch file,
// with the line width and mode flags that OPEN would have set, and the
// records read back without their CR LF.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forrtl/lub.hpp"
#include "forrtl/lub_mgt.hpp"
#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_list.h"

namespace tvkrmd::test {

struct ListUnit {
    uint8_t carriage = rtl::kCarriageList;
    uint8_t rec_type = rtl::kRecStreamLf;
    uint16_t width = 80;
    uint32_t flags1 = rtl::f1::kDefaultRecl;  // OPEN without RECL=
    uint32_t flags2 = 0;
    uint32_t flags3 = 0;
    uint8_t delim = 0;
    uint32_t recl = 0;
};

struct ListFile : ::testing::Test, FileUnit {
    ListFile() : FileUnit("list.txt") {}

    void open_unit(const ListUnit &u = {}) {
        if (attached) close_unit();
        UnitSetup setup;
        setup.rec_type = u.rec_type;
        setup.carriage = u.carriage;
        setup.recl = u.recl;
        attach("", setup);
        if (!attached) return;
        rtl::Lub *lub = nullptr;
        ASSERT_EQ(rtl::for_lub_acquire(unit, &lub, nullptr, rtl::kStmtOpen), 0u);
        lub->output_width = u.width;
        lub->flags1 |= u.flags1;
        lub->flags2 |= u.flags2;
        lub->flags3 |= u.flags3;
        lub->delim_char = u.delim;
        rtl::for_lub_release(unit);
    }
    void close_unit() { detach(); }
    void TearDown() override { detach(); }

    int32_t write(const CallBuilder &list, uint32_t ctl = 0) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_write_seq_lis(sb, unit, ctl, list.d(), list.a());
    }
    // The records written, split at CR LF.
    std::vector<std::string> records() const { return split_records(bytes()); }
};

using Records = std::vector<std::string>;

inline std::string blanks(size_t n) { return std::string(n, ' '); }

}  // namespace tvkrmd::test
