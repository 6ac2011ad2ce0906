// Helpers of the OPEN tests: keyword lists as compiled code passes them,
// the call of for_open, and a minimal release of a connection so that each
// test leaves the unit table as it found it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forrtl/lub.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "platform/platform.hpp"
#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/open.h"

namespace open_test {

namespace rtl = tvkrmd::rtl;
namespace pf = tvkrmd::platform;
namespace f1 = tvkrmd::rtl::f1;
namespace f2 = tvkrmd::rtl::f2;
namespace kw = tvkrmd::rtl::kw;
using tvkrmd::test::CallBuilder;
using tvkrmd::test::exists;
using tvkrmd::test::unit_block;

// A keyword list. Texts are kept alive by the list itself.
struct Keywords {
    CallBuilder b;
    std::vector<std::string> texts;  // reserve: the builder holds addresses

    Keywords() { texts.reserve(32); }
    // A CHARACTER value (type 56, class 4: length, address).
    Keywords &text(int32_t code, const std::string &value) {
        texts.push_back(value);
        const std::string &s = texts.back();
        b.keyword(56, 4, code, 0).text(s.data(), uint32_t(s.size()));
        return *this;
    }
    // An INTEGER*4 passed by value (type 9, class 1).
    Keywords &number(int32_t code, int32_t value) {
        b.keyword(9, 1, code, 0).word(uint32_t(value));
        return *this;
    }
    // An item passed by reference (class 3) of the given type code.
    Keywords &ref(int32_t code, int type, const void *address) {
        b.keyword(type, 3, code, 0).addr(address);
        return *this;
    }
    Keywords &file(const std::string &name) { return text(kw::kFile, name); }
    Keywords &status(const std::string &s) { return text(kw::kStatus, s); }
    const CallBuilder &done() {
        b.end();
        return b;
    }
};

inline int32_t open_unit(int32_t unit, uint32_t ctl, Keywords &k) {
    uintptr_t sb[3] = {0, 0, 0};
    const CallBuilder &b = k.done();
    int32_t r = for_open(sb, unit, ctl, b.d(), b.a());
    EXPECT_EQ(sb[1], 0u) << "the statement block still names a unit";
    return r;
}

inline std::string unit_name(int32_t unit) {
    rtl::Lub *lub = unit_block(unit);
    if (lub == nullptr || lub->file_name == nullptr) return {};
    return std::string(lub->file_name, lub->file_name_len);
}

// Ends a connection the way the tests need it: handle closed (a scratch
// file goes with it), shared file record dropped, storage freed, unit freed.
inline void drop_unit(int32_t unit) {
    rtl::Lub *lub = unit_block(unit);
    if (lub == nullptr) return;
    if (lub->flags1 & f1::kConnected) {
        rtl::for__console_detach(lub);
        if (!pf::is_std_handle(lub->os_handle)) pf::close_handle(lub->os_handle);
        rtl::for__free_format_state(lub);
        for_deallocate(lub->rec_buf);
        for_deallocate(lub->file_name);
        lub->rec_buf = nullptr;
        lub->file_name = nullptr;
        lub->flags1 &= ~f1::kConnected;
    }
    rtl::for_lub_free(unit);
}

// Drops the listed units at the end of a scope.
struct UnitGuard {
    std::vector<int32_t> units;
    UnitGuard(std::initializer_list<int32_t> u) : units(u) {}
    ~UnitGuard() {
        for (int32_t u : units) drop_unit(u);
    }
};

inline int64_t file_pointer(int32_t unit) {
    int64_t at = -1;
    pf::set_file_pointer(unit_block(unit)->os_handle, 0, pf::SeekFrom::Current, &at);
    return at;
}

}  // namespace open_test
