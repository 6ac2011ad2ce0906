// DATE_AND_TIME against gfortran's: a small gfortran program and the entry
// run side by side under several time zones and must agree on the date, the
// zone (apart from universal time, which shows -0000 here and +0000 there)
// and, within two seconds, the time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/child_process.hpp"
#include "support/gfortran.hpp"
#include "tvkrmd/datetime.h"

namespace {

namespace t = tvkrmd::test;

// A Fortran program is compiled once and then run in turn with the C++ entry, each in a child
// process with the same TZ setting. Both print one line in the same layout, which is split into
// date, time and zone and compared. The layout is fixed by position: 8 + 1 + 10 + 1 + 5 = 25
// characters, so the format here, the one in ours() and the offsets in parse() must change
// together.
const char kProgram[] =
    "program p\n"
    "  character(8) :: d\n"
    "  character(10) :: t\n"
    "  character(5) :: z\n"
    "  call date_and_time(d, t, z)\n"
    "  write (*, '(a,1x,a,1x,a)') d, t, z\n"
    "end program p\n";

struct Fields {
    std::string date, time, zone;
};

Fields parse(const std::string &line) {
    Fields f;
    // A line that is too short, as after a failed run, leaves the fields empty, and the size check
    // in the test then reports it.
    if (line.size() >= 25) f = {line.substr(0, 8), line.substr(9, 10), line.substr(20, 5)};
    return f;
}

// Converts hhmmss.sss to milliseconds, passing over the point at index 6. For "013000.250" that is
// 90 minutes or 5400 seconds, which gives 5400250. Text of another length gives -1.
int milliseconds_of_day(const std::string &time) {
    if (time.size() != 10) return -1;
    return ((std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(2, 2))) * 60 + std::stoi(time.substr(4, 2))) *
               1000 +
           std::stoi(time.substr(7, 3));
}

Fields ours(const char *tz) {
    t::ChildOptions options;
    // TZ is set for the child only, so the zone of the test process does not change.
    options.env = {{"TZ", tz}};
    t::ChildResult r = t::run_in_child(
        [] {
            char d[8], tm[10], z[5];
            for_date_and_time(d, 8, tm, 10, z, 5, nullptr, 4);
            std::printf("%.8s %.10s %.5s\n", d, tm, z);
        },
        options);
    return parse(r.out);
}

Fields theirs(const std::string &program, const char *tz) {
    t::ChildOptions options;
    options.env = {{"TZ", tz}};
    return parse(t::run_program({program}, options).out);
}

TEST(DateAndTimeAgainstGfortran, SameDateTimeAndZone) {
    if (const char *why = tvkrmd::test::gfortran_unavailable()) GTEST_SKIP() << why;
    t::TempDir dir;
    t::write_file(dir.file("p.f90"), kProgram);
    std::string build = "gfortran -o " + dir.file("p") + " " + dir.file("p.f90") + " 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    // The zones cover both sides of Greenwich, offsets that are not whole hours, and one with
    // daylight saving rules.
    const char *zones[] = {"UTC", "EST5", "IST-5:30", "NPT-5:45", "XYZ+11", "EST5EDT,M3.2.0,M11.1.0"};
    for (const char *tz : zones) {
        Fields a, b;
        // Runs that straddle midnight are taken again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            a = ours(tz);
            b = theirs(dir.file("p"), tz);
            // Equal dates end the attempts. If the third pair still differs, the comparison below
            // fails on it.
            if (a.date == b.date) break;
        }
        ASSERT_EQ(a.date.size(), 8u) << tz;
        EXPECT_EQ(a.date, b.date) << tz;
        // The two programs run one after the other, so their times cannot be expected to match
        // exactly.
        int difference = std::abs(milliseconds_of_day(a.time) - milliseconds_of_day(b.time));
        EXPECT_LT(difference, 2000) << tz << ": " << a.time << " / " << b.time;
        EXPECT_EQ(a.zone, b.zone == "+0000" ? "-0000" : b.zone) << tz;
    }
}

}  // namespace
