// A format as compiled code may pass it: the run-time text block and the
// form the format compiler makes of it, freed when the format goes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "forrtl/fmt_comp.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::test {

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
    // The format argument for a control word: the text block when the word
    // says run-time format, else the compiled form.
    const void *arg(uint32_t control) const {
        return (control & TVKRMD_CTL_RUNTIME_FORMAT) ? static_cast<const void *>(&text) : compiled;
    }
};

}  // namespace tvkrmd::test
