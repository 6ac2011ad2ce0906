// The portability routines, called by reference with hidden CHARACTER
// lengths the way compiled code calls them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "portlib/clock_now.hpp"
#include "support/child_process.hpp"
#include "support/scratch_files.hpp"
#include "clock_fixture.hpp"
#include "tvkrmd/portlib.h"

namespace {

using tvkrmd::test::exists;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

// The tests call the portability routines with pointer arguments, followed by the lengths of the
// character arguments in the same order. Many of the routines answer -1 for success and 0 for
// failure, and the reason for a failure is then read with GETLASTERRORQQ before another call can
// replace it. Clock tests work on a fixed reading, file tests in scratch directories, and calls
// that change or end the process run in a child. Results in character buffers are filled with
// blanks, not null-terminated, so they are trimmed before comparing.
int32_t len(const char *s) { return int32_t(std::strlen(s)); }

std::string trimmed(const char *buffer, size_t n) {
    std::string s(buffer, n);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// ------------------------------------------------------------ environment --

TEST(Environment, GetenvUpperCasesTheNameAndReturnsTheFullLength) {
    const char *path = std::getenv("PATH");
    // The comparisons below depend on the environment: PATH must be set, have at least three
    // characters and fit into value.
    ASSERT_NE(path, nullptr);
    char value[4096];
    EXPECT_EQ(GETENVQQ("path", value, 4, sizeof value), len(path));
    EXPECT_EQ(trimmed(value, sizeof value), path);
    char cut[3] = {'?', '?', '?'};
    // Blanks after the name are ignored, as a Fortran caller may pass a longer variable. A result
    // larger than the buffer is how the caller learns that the value was cut.
    EXPECT_EQ(GETENVQQ("path  ", cut, 6, sizeof cut), len(path)) << "a cut value still reports its length";
    EXPECT_EQ(std::string(cut, 3), std::string(path, 3));
    EXPECT_EQ(GETENVQQ("tvkrmd_no_such_variable", value, 23, sizeof value), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 2);
}

TEST(Environment, SetenvDefinesRemovesAndRefuses) {
    // The rows run in order on the same variable, so each expected value also depends on the rows
    // before it. The name ends at the first equals sign, so "abc=x=y  " stores "x=y" with the
    // trailing blanks dropped. An empty value removes the variable.
    struct Case {
        const char *text;
        int32_t result;
        const char *abc;  // value of ABC afterwards, null when unset
    };
    static const Case kCases[] = {
        {"abc=1", -1, "1"},
        {"abc=x=y  ", -1, "x=y"},
        {"ABC=", -1, nullptr},
        {"abc", 0, nullptr},
        {"=1", 0, nullptr},
    };
    // Starts from a known state, whatever the environment of the test run holds.
    unsetenv("ABC");
    for (const Case &c : kCases) {
        EXPECT_EQ(SETENVQQ(c.text, len(c.text)), c.result) << c.text;
        // The error code is looked at only after a refusal, since success is not expected to set
        // it.
        if (c.result == 0) {
            EXPECT_EQ(GETLASTERRORQQ(), 22) << c.text;
        }
        const char *now = std::getenv("ABC");
        if (c.abc) {
            ASSERT_NE(now, nullptr) << c.text;
            EXPECT_STREQ(now, c.abc) << c.text;
        } else {
            EXPECT_EQ(now, nullptr) << c.text;
        }
    }
    EXPECT_EQ(std::getenv("abc"), nullptr) << "the name is upper-cased";
}

TEST(Arguments, GetargCopiesOrRefuses) {
    ASSERT_GE(NARGS(), 1);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // 99 is taken to be beyond the last argument of the test program. The status starts at 7 so
    // that a missing store would show.
    int16_t status = 7, n = 99;
    GETARG(&n, buffer, &status, sizeof buffer);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########") << "the buffer is left alone";
    // Argument 0 is the program itself, so it is there however the tests were started.
    n = 0;
    GETARG(&n, buffer, &status, sizeof buffer);
    EXPECT_GT(status, 0);
    GETARG(&n, buffer, nullptr, sizeof buffer);  // the status is optional
}

// -------------------------------------------------------- sort and search --

template <class T>
std::vector<T> sorted(std::vector<T> v, int32_t type) {
    // The vector is the function's own copy and is sorted in place. SORTQQ takes a pointer to a
    // variable that holds the array's address, not the address itself.
    uintptr_t address = reinterpret_cast<uintptr_t>(v.data());
    int32_t count = int32_t(v.size());
    SORTQQ(&address, &count, &type);
    // An unchanged count is the sign of success, as the routine sets it to 0 when it refuses.
    EXPECT_EQ(count, int32_t(v.size()));
    return v;
}

TEST(Sort, EveryTypeCode) {
    EXPECT_EQ(sorted<float>({2.5f, -1.0f, 0.0f, -7.25f}, 0x10000), (std::vector<float>{-7.25f, -1.0f, 0.0f, 2.5f}));
    EXPECT_EQ(sorted<double>({1e300, -1e-300, 3.0}, 0x20000), (std::vector<double>{-1e-300, 3.0, 1e300}));
    // Compared as unsigned bytes, -128 and -1 would come after 127.
    EXPECT_EQ(sorted<int8_t>({5, -128, 127, -1, 0}, 0x30000), (std::vector<int8_t>{-128, -1, 0, 5, 127}))
        << "bytes are signed";
    EXPECT_EQ(sorted<int16_t>({300, -300, 7}, 0x40000), (std::vector<int16_t>{-300, 7, 300}));
    // The extreme values catch a comparison made by subtracting, which would overflow. The
    // repeated 42 must appear twice in the result.
    EXPECT_EQ(sorted<int32_t>({INT32_MAX, INT32_MIN, 0, 42, 42}, 0x50000),
              (std::vector<int32_t>{INT32_MIN, 0, 42, 42, INT32_MAX}));
    // Six strings of four characters stand side by side without separators, the shorter ones
    // filled with blanks.
    char names[] = "pearapplfig plum\xe9t\xe0 apl ";
    uintptr_t address = reinterpret_cast<uintptr_t>(names);
    // A small positive type is the length of each string, in contrast to the numeric codes from
    // 0x10000 upwards.
    int32_t count = 6, type = 4;
    SORTQQ(&address, &count, &type);
    EXPECT_EQ(std::string(names, 24), "apl applfig pearplum\xe9t\xe0 ") << "unsigned bytes: accented last";
}

TEST(Sort, EightCharacterStringsInALongArray) {
    std::vector<std::string> words;
    std::string block;
    for (int i = 0; i < 200; ++i) {
        char w[9];
        // The multiplier shares no factor with 1000, so the 200 numbers are all different and well
        // mixed: 0, 919, 838 and so on.
        std::snprintf(w, sizeof w, "%08d", (i * 7919) % 1000);
        block += w;
    }
    uintptr_t address = reinterpret_cast<uintptr_t>(block.data());
    int32_t count = 200, type = 8;
    SORTQQ(&address, &count, &type);
    // Comparing each string with the one before it is enough to prove the order of the whole
    // block.
    for (int i = 1; i < 200; ++i) EXPECT_LE(block.compare((i - 1) * 8, 8, block, i * 8, 8), 0) << i;
}

TEST(Sort, InvalidArgumentsSetCountToZero) {
    int32_t data[3] = {3, 2, 1};
    uintptr_t address = reinterpret_cast<uintptr_t>(data), null_address = 0;
    struct Case {
        const uintptr_t *address;
        int32_t count, type;
    };
    // Each row has one fault: a null array, type 0, a code beyond the known ones, a known code
    // with an extra low bit, a count of zero and a negative length.
    const Case cases[] = {{&null_address, 3, 0x50000}, {&address, 3, 0}, {&address, 3, 0x60000},
                          {&address, 3, 0x10001}, {&address, 0, 0x50000}, {&address, 3, -4}};
    for (const Case &c : cases) {
        // Copies are needed because the routine writes to count and the table is constant.
        int32_t count = c.count, type = c.type;
        SORTQQ(c.address, &count, &type);
        EXPECT_EQ(count, 0) << std::hex << c.type;
        EXPECT_EQ(GETLASTERRORQQ(), 22);
    }
    EXPECT_EQ(data[0], 3) << "nothing was sorted";
}

TEST(Search, FindsEveryElementAndNothingElse) {
    int16_t data[] = {-5, 0, 3, 9, 200};
    uintptr_t address = reinterpret_cast<uintptr_t>(data);
    int32_t count = 5, type = 0x40000;
    for (int32_t i = 0; i < 5; ++i) {
        uintptr_t key = reinterpret_cast<uintptr_t>(&data[i]);
        // The result is a position counted from 1, as in Fortran, which leaves 0 free to mean not
        // found. The array must already be in ascending order.
        EXPECT_EQ(BSEARCHQQ(&key, &address, &count, &type), i + 1);
    }
    // 4 falls between the elements 3 and 9, so the search has to end inside the array without a
    // match.
    int16_t missing = 4;
    uintptr_t key = reinterpret_cast<uintptr_t>(&missing);
    EXPECT_EQ(BSEARCHQQ(&key, &address, &count, &type), 0);
    uintptr_t null_address = 0;
    EXPECT_EQ(BSEARCHQQ(&key, &null_address, &count, &type), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 22);
    EXPECT_EQ(BSEARCHQQ(&null_address, &address, &count, &type), 0) << "a null key";
    int32_t bad = 0x70000;
    EXPECT_EQ(BSEARCHQQ(&key, &address, &count, &bad), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 22);
    char words[] = "ant bee cat ";
    // The key is passed in the same way as the array, through a variable that holds its address.
    uintptr_t w = reinterpret_cast<uintptr_t>(words), k = reinterpret_cast<uintptr_t>("cat ");
    int32_t n = 3, four = 4;
    EXPECT_EQ(BSEARCHQQ(&k, &w, &n, &four), 3);
}

// ---------------------------------------------------------------- clock --

using Clock = tvkrmd::test::ClockFixture;

TEST_F(Clock, SettimAndSetdatMoveTheFixedClock) {
    // With an offset of zero, local and universal time agree, so the expected fields can be
    // written down directly.
    zone("UTC0");
    at(tvkrmd::test::utc_seconds(2024, 2, 28, 10, 20, 30));
    int16_t h = 23, m = 59, s = 58, c = 50;
    EXPECT_EQ(SETTIM(&h, &m, &s, &c), -1);
    int16_t y = 0, mo = 0, d = 0;
    GETTIM(&h, &m, &s, &c);
    GETDAT(&y, &mo, &d);
    // Only the time of day has moved. The date is still the one the clock was fixed at.
    EXPECT_EQ((std::vector<int>{y, mo, d, h, m, s, c}), (std::vector<int>{2024, 2, 28, 23, 59, 58, 50}));
    y = 2024, mo = 2, d = 29;
    EXPECT_EQ(SETDAT(&y, &mo, &d), -1) << "a leap day";
    GETDAT(&y, &mo, &d);
    GETTIM(&h, &m, &s, &c);
    // Setting the date in turn keeps the time of day that was set before.
    EXPECT_EQ((std::vector<int>{y, mo, d, h, m}), (std::vector<int>{2024, 2, 29, 23, 59}));
}

TEST_F(Clock, ImpossibleTimesAndDatesAreRefusedUnchanged) {
    zone("UTC0");
    const int64_t start = tvkrmd::test::utc_seconds(2023, 6, 15, 12, 0, 0);
    at(start);
    // Each row leaves its range in one field only, mostly by the first value that is too large:
    // hour 24, minute 60, second 60, hundredth 100.
    const int16_t times[][4] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {12, 60, 0, 0}, {12, 0, 60, 0}, {12, 0, 0, 100}};
    for (const auto &t : times) EXPECT_EQ(SETTIM(&t[0], &t[1], &t[2], &t[3]), 0) << t[0] << ":" << t[1];
    // The rows cover a leap day in a common year, months 13 and 0, the 31st of a month with 30
    // days, day 0 and a year before the accepted range.
    const int16_t dates[][3] = {{2023, 2, 29}, {2023, 13, 1}, {2023, 0, 1}, {2023, 4, 31}, {2023, 1, 0}, {1500, 1, 1}};
    for (const auto &d : dates) EXPECT_EQ(SETDAT(&d[0], &d[1], &d[2]), 0) << d[0] << "-" << d[1] << "-" << d[2];
    EXPECT_EQ(tvkrmd::portlib::clock_now().seconds, start) << "the clock did not move";
}

TEST_F(Clock, PackAndUnpack) {
    zone("UTC0");
    const int16_t y = 2001, mo = 9, d = 9, h = 1, mi = 46, s = 40;
    int32_t packed = 0;
    PACKTIMEQQ(&packed, &y, &mo, &d, &h, &mi, &s);
    // One billion seconds after the start of 1970 is 01:46:40 on the 9th of September 2001.
    EXPECT_EQ(packed, 1000000000);
    int16_t out[6];
    UNPACKTIMEQQ(&packed, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    EXPECT_EQ((std::vector<int>(out, out + 6)), (std::vector<int>{2001, 9, 9, 1, 46, 40}));
    const int32_t before = -5;
    UNPACKTIMEQQ(&before, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    // A negative packed time has no date, so every field is set to all ones. The cast shows that
    // as 65535, where the signed field reads -1.
    for (int16_t v : out) EXPECT_EQ(uint16_t(v), 65535);
}

TEST(Random, SeedRepeatsTheSequence) {
    const int32_t seed = 12345;
    float a[3], b[3];
    SEED(&seed);
    for (float &x : a) RANDOM(&x);
    // The same seed must start the sequence again from its first number, whatever was drawn in
    // between.
    SEED(&seed);
    for (float &x : b) RANDOM(&x);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i], b[i]);
        EXPECT_GE(a[i], 0.0f);
        EXPECT_LT(a[i], 1.0f);
    }
    const int32_t initial = 1;  // the generator's state at start-up, for the suites after this one
    SEED(&initial);
}

// ---------------------------------------------------------- file search --

tvkrmd_file_info blank_info() {
    // The record starts as zeros, so the -1 values expected after a search can only come from the
    // routine.
    tvkrmd_file_info info;
    std::memset(&info, 0, sizeof info);
    return info;
}

TEST(FileInfo, WalksTheMatchesThenEnds) {
    TempDir dir;
    write_file(dir.file("a.dat"), "12345");
    write_file(dir.file("b.dat"), "");
    write_file(dir.file("c.txt"), "x");
    const std::string pattern = dir.path + "/*.dat";
    tvkrmd_file_info info = blank_info();
    // A handle of -1 asks for a new search. The first call replaces it, and passing the new value
    // back gives the next match.
    int32_t handle = -1;
    std::vector<std::string> names;
    int32_t n = GETFILEINFOQQ(pattern.data(), &info, &handle, int32_t(pattern.size()));
    EXPECT_GT(handle, 0);
    EXPECT_EQ(info.length, 5);
    EXPECT_NE(info.last_write, -1);
    // The name is taken before the next call overwrites the record. Each result is the length of
    // the name just found, and 0 ends the loop.
    for (; n > 0; n = GETFILEINFOQQ(pattern.data(), &info, &handle, int32_t(pattern.size())))
        names.push_back(trimmed(info.name, sizeof info.name).substr(0, size_t(n)));
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat"}));
    // -2 marks a search that has run out. Passing it in again gives no match and leaves it at -2.
    EXPECT_EQ(handle, -2);
    EXPECT_EQ(info.length, -1) << "the record is reset at the end";
    EXPECT_EQ(info.permit, -1);
    EXPECT_EQ(info.name[0], ' ');
    EXPECT_EQ(GETFILEINFOQQ(pattern.data(), &info, &handle, int32_t(pattern.size())), 0) << "an ended search";
    EXPECT_EQ(handle, -2);
}

TEST(FileInfo, NoMatchAndBadPatterns) {
    TempDir dir;
    const std::string none = dir.path + "/*.none";
    tvkrmd_file_info info = blank_info();
    int32_t handle = -1;
    EXPECT_EQ(GETFILEINFOQQ(none.data(), &info, &handle, int32_t(none.size())), 0);
    EXPECT_EQ(handle, -2);
    EXPECT_EQ(info.creation, -1);
    const std::string missing_dir = dir.path + "/nowhere/*";
    handle = -1;
    EXPECT_EQ(GETFILEINFOQQ(missing_dir.data(), &info, &handle, int32_t(missing_dir.size())), 0);
    EXPECT_EQ(handle, -2);
    handle = -1;
    EXPECT_EQ(GETFILEINFOQQ("   ", &info, &handle, 3), 0);
    // -3 tells a pattern that could not be used from one that matched nothing.
    EXPECT_EQ(handle, -3) << "an empty pattern cannot be prepared";
    // The handle still holds -3 from the call before. It does not start a new search and turns
    // into -2.
    EXPECT_EQ(GETFILEINFOQQ("   ", &info, &handle, 3), 0);
    EXPECT_EQ(handle, -2);
    handle = 12345;
    EXPECT_EQ(GETFILEINFOQQ(none.data(), &info, &handle, int32_t(none.size())), 0) << "an unknown handle";
    EXPECT_EQ(handle, -2);
}

// --------------------------------------------------- files and directories --

TEST(Files, DelfilesDeletesOnlyOrdinaryMatches) {
    TempDir dir;
    for (const char *name : {"x1.tmp", "x2.tmp", "keep.dat", "ro.tmp"}) write_file(dir.file(name), "z");
    const std::string ro = dir.file("ro.tmp");
    const int32_t readonly = 1;
    EXPECT_EQ(SETFILEACCESSQQ(ro.data(), &readonly, int32_t(ro.size())), -1);
    const std::string sub = dir.file("sub.tmp");
    // The directory gets a name that fits the pattern, so it stays only if the routine looks at
    // what kind of entry it is.
    EXPECT_EQ(MAKEDIRQQ(sub.data(), int32_t(sub.size())), -1);
    const std::string pattern = dir.file("*.tmp");
    // Four entries match the pattern, the read-only file and the directory among them, and only
    // the two ordinary files are counted.
    EXPECT_EQ(DELFILESQQ(pattern.data(), int32_t(pattern.size())), 2);
    EXPECT_FALSE(exists(dir.file("x1.tmp")));
    EXPECT_FALSE(exists(dir.file("x2.tmp")));
    EXPECT_TRUE(exists(dir.file("keep.dat")));
    EXPECT_TRUE(exists(ro)) << "read-only files stay";
    EXPECT_TRUE(exists(sub)) << "directories stay";
    EXPECT_EQ(DELDIRQQ(sub.data(), int32_t(sub.size())), -1);
    const int32_t directory_bit = 0x10;
    // The directory bit describes what an entry is and cannot be set on a file, so the call is
    // refused.
    EXPECT_EQ(SETFILEACCESSQQ(ro.data(), &directory_bit, int32_t(ro.size())), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 22);
}

TEST(Files, RenameFullpathSplitpathAndFindfile) {
    TempDir dir;
    const std::string from = dir.file("old.name.txt"), to = dir.file("new.txt");
    write_file(from, "q");
    EXPECT_EQ(RENAMEFILEQQ(from.data(), to.data(), int32_t(from.size()), int32_t(to.size())), -1);
    // The second attempt fails because the first one already moved the file away.
    EXPECT_EQ(RENAMEFILEQQ(from.data(), to.data(), int32_t(from.size()), int32_t(to.size())), 0);
    char full[300];
    // No directory called sub is created here, so the path has to be resolved from its text alone.
    const std::string relative = dir.path + "/sub/../new.txt";
    EXPECT_EQ(FULLPATHQQ(relative.data(), full, int32_t(relative.size()), sizeof full), int32_t(to.size()));
    EXPECT_EQ(trimmed(full, sizeof full), to);
#ifdef _WIN32
    // A Windows full path starts with its drive; the directory follows it.
    const std::string drive_part = dir.path.substr(0, 2), dir_part = dir.path.substr(2);
    const std::string search_list = "C:\\nonexistent;" + dir.path;
#else
    // Without drive letters, the drive part comes back as two blanks.
    const std::string drive_part = "  ", dir_part = dir.path;
    const std::string search_list = "/nonexistent:" + dir.path;
#endif
    char drive[2], d[300], name[32], ext[8];
    const int32_t dir_length = SPLITPATHQQ(from.data(), drive, d, name, ext, int32_t(from.size()), sizeof drive,
                                           sizeof d, sizeof name, sizeof ext);
    // The directory part keeps its final separator, which accounts for the extra one.
    EXPECT_EQ(dir_length, int32_t(dir_part.size() + 1));
    EXPECT_EQ(trimmed(d, sizeof d), dir_part + tvkrmd::test::kPathSeparator);
    // Only the last period starts the extension, so "old.name.txt" splits into "old.name" and
    // ".txt".
    EXPECT_EQ(trimmed(name, sizeof name), "old.name");
    EXPECT_EQ(trimmed(ext, sizeof ext), ".txt");
    EXPECT_EQ(std::string(drive, 2), drive_part);
    setenv("TVKRMD_FIND_PATH", search_list.c_str(), 1);
    char found[300];
    // The first directory in the list does not exist and must be passed over, not end the search.
    // The numbers 7 and 16 are the lengths of the two names.
    EXPECT_EQ(FINDFILEQQ("new.txt", "TVKRMD_FIND_PATH", found, 7, 16, sizeof found), int32_t(to.size()));
    EXPECT_EQ(trimmed(found, sizeof found), to);
    EXPECT_EQ(FINDFILEQQ("gone.txt", "TVKRMD_FIND_PATH", found, 8, 16, sizeof found), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 2);
    unsetenv("TVKRMD_FIND_PATH");
}

TEST(Files, SetfiletimeSetsBothTimes) {
    TempDir dir;
    const std::string file = dir.file("t.dat");
    write_file(file, "");
    const int32_t when = 1000000000;
    EXPECT_EQ(SETFILETIMEQQ(file.data(), &when, int32_t(file.size())), -1);
    tvkrmd_file_info info = blank_info();
    int32_t handle = -1;
    ASSERT_GT(GETFILEINFOQQ(file.data(), &info, &handle, int32_t(file.size())), 0);
    EXPECT_EQ(info.last_write, when);
    EXPECT_EQ(info.last_access, when);
    // A second call runs the search to its end, so it is not left half finished.
    GETFILEINFOQQ(file.data(), &info, &handle, int32_t(file.size()));
    EXPECT_EQ(handle, -2);
}

TEST(Drives, OnePseudoDrive) {
    char drives[26];
    GETDRIVESQQ(drives, sizeof drives);
    // Each letter has its own position, A first, so C stands third and the other places are blank.
    EXPECT_EQ(std::string(drives, 26), "  C                       ");
    int32_t total = 0, available = 0;
    EXPECT_EQ(GETDRIVESIZEQQ(" ", &total, &available, 1), -1);
    EXPECT_NE(total, 0);
    // A large disk can have a size beyond the positive range of int32_t, so the values are
    // compared as unsigned.
    EXPECT_LE(uint32_t(available), uint32_t(total));
    EXPECT_EQ(GETDRIVESIZEQQ("c", &total, &available, 1), -1);
    // A letter with no drive behind it gives error 2, while a character that is not a letter gives
    // 22.
    EXPECT_EQ(GETDRIVESIZEQQ("D", &total, &available, 1), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 2);
    EXPECT_EQ(GETDRIVESIZEQQ("1", &total, &available, 1), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 22);
    EXPECT_EQ(CHANGEDRIVEQQ("C", 1), -1);
    EXPECT_EQ(CHANGEDRIVEQQ("Q", 1), 0);
    EXPECT_EQ(CHANGEDRIVEQQ("*", 1), 0);
    EXPECT_EQ(GETLASTERRORQQ(), 22);
}

TEST(Drives, DirectoryOfTheDriveFollowsChangedir) {
    TempDir dir;
    // The current directory belongs to the whole process, so the change is made in a child.
    auto r = tvkrmd::test::run_in_child([&] {
        if (CHANGEDIRQQ(dir.path.data(), int32_t(dir.path.size())) != -1) std::exit(3);
        // The buffer carries the drive letter in and the directory out.
        char buffer[300] = "C";
        const int32_t n = GETDRIVEDIRQQ(buffer, sizeof buffer);
        std::printf("%d %s", n, trimmed(buffer, sizeof buffer).c_str());
    });
    EXPECT_EQ(r.exit_code, 0);
    // The scratch path may contain symbolic links, while the current directory is reported with
    // them resolved, so the expected text is resolved too.
    char real[4096];
#ifdef _WIN32
    ASSERT_NE(_fullpath(real, dir.path.c_str(), sizeof real), nullptr);
#else
    ASSERT_NE(realpath(dir.path.c_str(), real), nullptr);
#endif
    EXPECT_EQ(r.out, std::to_string(std::strlen(real)) + " " + real);
}

// ------------------------------------------------------------- processes --

TEST(Processes, RunqqStartsTheProgramWithoutAShell) {
    TempDir dir;
    const std::string out = dir.file("args");
#ifdef _WIN32
    const char *line = "/c exit 3";
    EXPECT_EQ(RUNQQ("cmd", line, 3, len(line)), 3);
    // The arguments arrive as split, with nothing in them taken as the
    // command interpreter's syntax: this test program writes back its own.
    const std::string program = tvkrmd::test::this_program_path();
    const std::string args = "\"a b\" ;x  %PATH% & \"open to end";
    setenv(tvkrmd::test::kArgumentsFileVariable, out.c_str(), 1);
    EXPECT_EQ(RUNQQ(program.data(), args.data(), int32_t(program.size()), int32_t(args.size())), 0);
    unsetenv(tvkrmd::test::kArgumentsFileVariable);
    EXPECT_EQ(tvkrmd::test::read_file(out), "a b|;x|%PATH%|&|open to end|");
#else
    const char *line = "-c \"exit 3\"";
    EXPECT_EQ(RUNQQ("sh", line, 2, len(line)), 3);
    // The arguments arrive as split, with nothing in them taken as shell syntax.
    const std::string script = dir.file("args.sh");
    // The shell's printf repeats its format for each argument, so the bars show where one argument
    // ends and the next begins.
    write_file(script, "printf '%s|' \"$@\" > " + out + "\n");
    // Quotes hold "a b" together, and the unclosed one runs to the end of the line. A shell in
    // between would have ended the command at the semicolon and replaced $HOME.
    const std::string args = script + " \"a b\" ;x  $HOME \"open to end";
    EXPECT_EQ(RUNQQ("sh", args.data(), 2, int32_t(args.size())), 0);
    EXPECT_EQ(tvkrmd::test::read_file(out), "a b|;x|$HOME|open to end|");
#endif
    // -1 means that the program could not be started, which keeps it apart from the exit codes
    // returned above.
    EXPECT_EQ(RUNQQ("tvkrmd-no-such-program", "", 22, 0), -1);
}

TEST(Processes, SystemqqRunsACommandLine) {
    TempDir dir;
#ifdef _WIN32
    // The command interpreter's own syntax: & runs one command after
    // another (a blank before it would be echoed too).
    const std::string command = "echo hi> " + dir.file("out") + "& exit 4";
    const char *written = "hi\r\n";
#else
    // Redirection and the semicolon work only if a shell takes the line. The exit code of 4 checks
    // that success here means the command ran, not that it ended with 0.
    const std::string command = "echo hi > " + dir.file("out") + "; exit 4";
    const char *written = "hi\n";
#endif
    EXPECT_EQ(SYSTEMQQ(command.data(), int32_t(command.size())), -1) << "an exit code is no failure";
    EXPECT_EQ(tvkrmd::test::read_file(dir.file("out")), written);
}

TEST(Windows, EveryWindowRoutineEndsTheProgram) {
    using Call = void (*)();
    // Lambdas without captures convert to plain function pointers, so calls with different
    // arguments fit into one table.
    static const Call kCalls[] = {
        [] { const int32_t u = 6; FOCUSQQ(&u); },
        [] { FQclearscreen(nullptr); },
        [] { fq_outtext("x", 1); },
        [] { const int32_t u = 6; SETWSIZEQQ(&u, nullptr); },
    };
    for (Call call : kCalls) {
        // Each call is expected to end its process, so it gets a child of its own. The word
        // printed after it would appear only if the call came back.
        auto r = tvkrmd::test::run_in_child([call] {
            call();
            std::printf("returned");
        });
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("forrtl: severe (655): Using Lumen is illegal in console application"),
                  std::string::npos)
            << r.err;
    }
    const int32_t u = 6;
    // Asking for a window handle is different: it returns 0, so it can be called in the test
    // process itself.
    EXPECT_EQ(GETHWNDQQ(&u), 0);
}

}  // namespace
