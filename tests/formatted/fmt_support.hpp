// Helpers of the formatted-statement tests: formats compiled the way the
// compiler hands them over (or left as run-time text), units connected to
// scratch files, and the control-word bits the statements read.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "forrtl/fmt_comp.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/lub_table.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "support/unit_fixture.hpp"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::test {

namespace ctl {
inline constexpr uint32_t kIostat = 1u << 0;
inline constexpr uint32_t kEnd = 1u << 1;
inline constexpr uint32_t kRuntimeFormat = 1u << 3;
inline constexpr uint32_t kBlankZero = 1u << 7;
inline constexpr uint32_t kStandard = 1u << 18;
inline constexpr uint32_t kAdvance = 1u << 19;
inline constexpr uint32_t kSize = 1u << 20;
inline constexpr uint32_t kEor = 1u << 21;
}  // namespace ctl

// A format as both forms: the text block and its compiled form.
struct Format {
    tvkrmd_format_text text{};
    uint8_t *compiled = nullptr;
    explicit Format(const char *source) {
        text = {static_cast<int32_t>(std::strlen(source)), 0, source};
        EXPECT_EQ(rtl::for__fmt_compile(&text, &compiled), 0u) << source;
    }
    ~Format() { rtl::for__fmt_free(compiled); }
    Format(const Format &) = delete;
    Format &operator=(const Format &) = delete;
    // The format argument for a control word: text with bit 3, else compiled.
    const void *arg(uint32_t control) const {
        return (control & ctl::kRuntimeFormat) ? static_cast<const void *>(&text) : compiled;
    }
};

// One unit connected to a scratch file.
struct FileUnit {
    TempDir dir;
    std::string path = dir.file("unit.dat");
    int32_t unit = 10;
    bool attached = false;

    void attach(const std::string &content, UnitSetup setup = {}) {
        write_file(path, content);
        auto h = platform::create_file(path.c_str(), platform::kGenericRead | platform::kGenericWrite,
                                       platform::kShareRead | platform::kShareWrite, platform::kOpenAlways,
                                       platform::kAttributeNormal);
        ASSERT_NE(h, platform::kInvalidHandle);
        setup.unit = unit;
        setup.handle = h;
        setup.name = path;
        ASSERT_EQ(attach_unit(setup), 0u);
        attached = true;
    }
    std::string bytes() const { return read_file(path); }
    // The unit block, for fields only a connection sets (DEFINE FILE).
    rtl::Lub *lub() const {
        rtl::Lub *lub = nullptr;
        rtl::for_lub_acquire(unit, &lub, nullptr, rtl::kStmtInquire);
        rtl::for_lub_release(unit);
        return lub;
    }
    ~FileUnit() {
        if (attached) detach_unit(unit);
    }
};

inline UnitSetup direct_setup(uint32_t recl) {
    UnitSetup s;
    s.rec_type = rtl::kRecFixed;
    s.carriage = rtl::kCarriageNone;
    s.recl = recl;
    s.extra_flags1 = rtl::f1::kDirect;
    return s;
}

}  // namespace tvkrmd::test
