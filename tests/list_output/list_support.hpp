// A file unit for list-directed output tests: unit 10 on a scratch file,
// with the line width and mode flags that OPEN would have set, and the
// records read back without their CR LF.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forrtl/lub.hpp"
#include "forrtl/lub_table.hpp"
#include "platform/platform.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "support/unit_fixture.hpp"
#include "tvkrmd/io_list.h"

namespace tvkrmd::test {

inline constexpr uint32_t kCtlIostat = 1u << 0;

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

struct ListFile : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("list.txt");
    int32_t unit = 10;
    bool attached = false;

    void open_unit(const ListUnit &u = {}) {
        if (attached) close_unit();
        write_file(path, "");
        auto h = platform::create_file(path.c_str(), platform::kGenericRead | platform::kGenericWrite,
                                       platform::kShareRead | platform::kShareWrite, platform::kOpenAlways,
                                       platform::kAttributeNormal);
        ASSERT_NE(h, platform::kInvalidHandle);
        UnitSetup setup;
        setup.unit = unit;
        setup.handle = h;
        setup.rec_type = u.rec_type;
        setup.carriage = u.carriage;
        setup.recl = u.recl;
        setup.name = path;
        ASSERT_EQ(attach_unit(setup), 0u);
        rtl::Lub *lub = nullptr;
        ASSERT_EQ(rtl::for_lub_acquire(unit, &lub, nullptr, rtl::kStmtOpen), 0u);
        lub->output_width = u.width;
        lub->flags1 |= u.flags1;
        lub->flags2 |= u.flags2;
        lub->flags3 |= u.flags3;
        lub->delim_char = u.delim;
        rtl::for_lub_release(unit);
        attached = true;
    }
    void close_unit() {
        detach_unit(unit);
        attached = false;
    }
    void TearDown() override {
        if (attached) close_unit();
    }

    int32_t write(const CallBuilder &list, uint32_t ctl = 0) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_write_seq_lis(sb, unit, ctl, list.d(), list.a());
    }
    // The file's bytes up to now.
    std::string bytes() const { return read_file(path); }
    // The records written, split at CR LF.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        const std::string all = bytes();
        size_t at = 0;
        for (size_t end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(all.substr(at, end - at));
        if (at < all.size()) out.push_back("<unterminated>" + all.substr(at));
        return out;
    }
};

using Records = std::vector<std::string>;

inline std::string blanks(size_t n) { return std::string(n, ' '); }

}  // namespace tvkrmd::test
