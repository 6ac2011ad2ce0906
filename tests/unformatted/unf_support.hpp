// Helpers of the unformatted-transfer tests: OPEN and CLOSE as compiled
// code calls them, and the WRITE/READ calls of one statement built from a
// CallBuilder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "open/open_support.hpp"
#include "support/call_builder.hpp"
#include "support/scratch_files.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_unformatted.h"

namespace unf_test {

using tvkrmd::test::CallBuilder;
using tvkrmd::test::read_file;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;
using open_test::Keywords;
namespace kw = tvkrmd::rtl::kw;

// Type codes of the items.
enum : int {
    kI1 = 5, kI2 = 7, kI4 = 9, kI8 = 11, kL4 = 16, kZepF = 25, kR4 = 26, kC8 = 28,
    kZepD = 45, kR8 = 48, kC16 = 40, kChar = 56,
};

// OPEN (unit, FILE=path, FORM=form, ...): the keywords beyond FILE and FORM
// are added by `more`. Returns the OPEN's value (IOSTAT).
template <typename More>
int32_t open_file(int32_t unit, const std::string &path, const std::string &form, More more,
                  uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    Keywords k;
    k.file(path).text(kw::kForm, form);
    more(k);
    return open_test::open_unit(unit, ctl, k);
}
inline int32_t open_file(int32_t unit, const std::string &path, const std::string &form = "UNFORMATTED") {
    return open_file(unit, path, form, [](Keywords &) {});
}

inline int32_t close_unit(int32_t unit) {
    uintptr_t sb[3] = {0, 0, 0};
    const signed char desc[] = {1, 0, 0, 0};
    return for_close(sb, unit, TVKRMD_CTL_IOSTAT, desc, nullptr);
}

// One statement with its whole list in the entry call.
inline int32_t write_seq(int32_t unit, CallBuilder &b, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    uintptr_t sb[3] = {0, 0, 0};
    b.end();
    return for_write_seq(sb, unit, ctl, b.d(), b.a());
}
inline int32_t read_seq(int32_t unit, CallBuilder &b, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    uintptr_t sb[3] = {0, 0, 0};
    b.end();
    return for_read_seq(sb, unit, ctl, b.d(), b.a());
}
inline int32_t write_dir(int32_t unit, CallBuilder &b, int32_t rec, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    uintptr_t sb[3] = {0, 0, 0};
    b.end();
    return for_write_dir(sb, unit, ctl, b.d(), b.a(), rec);
}
inline int32_t read_dir(int32_t unit, CallBuilder &b, int32_t rec, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    uintptr_t sb[3] = {0, 0, 0};
    b.end();
    return for_read_dir(sb, unit, ctl, b.d(), b.a(), rec);
}

// WRITE (unit) of one byte string as a CHARACTER item (or nothing when empty).
inline int32_t write_bytes(int32_t unit, const std::string &bytes) {
    CallBuilder b;
    if (!bytes.empty()) b.chars(bytes.data(), int32_t(bytes.size()));
    return write_seq(unit, b);
}

inline std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * (3 - i))) & 0xFF);
    return s;
}
inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

// A scratch directory and the units a test used, closed at the end.
struct UnfFixture : ::testing::Test {
    TempDir dir;
    std::vector<int32_t> used;
    std::string path(const std::string &name = "u.dat") const { return dir.file(name); }
    void TearDown() override {
        for (int32_t u : used) close_unit(u);
    }
    int32_t unit(int32_t u) {
        used.push_back(u);
        return u;
    }
};

}  // namespace unf_test
