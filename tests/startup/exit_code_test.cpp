// The exit code of a process that a severe error ends: the status value's
// low 8 bits on POSIX (the Fortran error number), the whole 32-bit status
// value on Windows.
#include <gtest/gtest.h>

#include <cstring>

#include "support/child_process.hpp"
#include "support/call_builder.hpp"
#include "tvkrmd/open.h"

namespace tvkrmd::test {
namespace {

TEST(SevereError, ExitCodeCarriesTheStatusAsThePlatformAllows) {
    TempDir dir;
    const std::string missing = dir.file("missing.dat");
    // OPEN (10, FILE=missing, STATUS='OLD') without IOSTAT=: severe 29.
    ChildResult r = run_in_child([&] {
        CallBuilder b;
        b.keyword(56, 4, 13, 0).text(missing.c_str(), uint32_t(missing.size()));
        b.keyword(56, 4, 26, 0).text("OLD", 3);
        b.keyword(1, 0, 0, 0);
        uintptr_t sb[3] = {0, 0, 0};
        for_open(sb, 10, 0, b.d(), b.a());
    });
#ifdef _WIN32
    EXPECT_EQ(static_cast<uint32_t>(r.exit_code), 0xC000001Du);
#else
    EXPECT_EQ(r.exit_code, 29);
#endif
    EXPECT_NE(r.err.find("severe (29)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tvkrmd::test
