// Files exchanged with gfortran: unformatted sequential (native and
// big-endian), direct access, and BINARY against ACCESS='STREAM'. A
// gfortran program writes one set of files; the library writes the same
// values, the files must be byte-identical, the library must read
// gfortran's files, and gfortran must read the library's.
#include <cstdlib>

#include "support/child_process.hpp"
#include "support/gfortran.hpp"
#include "unformatted/unf_support.hpp"

namespace unf_test {
namespace {

using tvkrmd::test::run_program;

// Builds a small gfortran program in the scratch directory, compares the files it writes with the
// library's, and has each side read the other's. SetUp compiles the program again for each test,
// or skips the test when gfortran is not available. Run with "write", the program makes its own
// four files; with another argument it reads the ours_ files, which write_ours must have made
// first. The values stand twice, in this text and in kN, kX and big_text, and the two copies must
// agree.
const char kProgram[] = R"(program exchange
  implicit none
  integer :: i, ios, n(3), m(3)
  real(8) :: x(3), y(3)
  character(len=100000) :: big, big2
  character(len=8) :: mode
  call get_command_argument(1, mode)
  do i = 1, 100000
    big(i:i) = achar(mod(i, 200) + 32)
  end do
  n = [1, -2, 300000]
  x = [1.5d0, -2.25d0, 1.0d100]
  if (mode == 'write') then
    open (1, file='seq_le.dat', form='unformatted', status='replace')
    open (2, file='seq_be.dat', form='unformatted', status='replace', convert='big_endian')
    do i = 1, 2
      write (i) n, x
      write (i)
      write (i) big
    end do
    close (1)
    close (2)
    open (3, file='dir.dat', form='unformatted', access='direct', recl=16, status='replace')
    write (3, rec=2) x(1), n(1), n(2)
    write (3, rec=1) x(3), n(3)
    close (3)
    open (4, file='stream.dat', access='stream', form='unformatted', status='replace')
    write (4) n, 'abc', x
    close (4)
  else
    ios = 0
    do i = 1, 2
      if (i == 1) open (1, file='ours_le.dat', form='unformatted', status='old')
      if (i == 2) open (1, file='ours_be.dat', form='unformatted', status='old', convert='big_endian')
      m = 0
      y = 0
      read (1) m, y
      if (any(m /= n) .or. any(y /= x)) ios = 1
      read (1)
      read (1) big2
      if (big2 /= big) ios = 2
      close (1)
    end do
    open (3, file='ours_dir.dat', form='unformatted', access='direct', recl=16, status='old')
    read (3, rec=1) y(3), m(3)
    if (y(3) /= x(3) .or. m(3) /= n(3)) ios = 3
    close (3)
    open (4, file='ours_stream.dat', access='stream', form='unformatted', status='old')
    read (4) m, mode(1:3), y
    if (any(m /= n) .or. mode(1:3) /= 'abc' .or. any(y /= x)) ios = 4
    close (4)
    if (ios == 0) print '(a)', 'read ok'
    if (ios /= 0) print '(a,i0)', 'mismatch ', ios
  end if
end program
)";

// 300000 is 0x493E0, stored as E0 93 04 00 in the little-endian file and 00 04 93 E0 in the
// big-endian one, so a missing byte swap shows.
const int32_t kN[3] = {1, -2, 300000};
const double kX[3] = {1.5, -2.25, 1.0e100};

// Fortran counts characters from 1, hence the i - 1: i = 1 gives code 33 and i = 200 gives 32. The
// codes run up to 231, so the text also holds bytes outside ASCII.
std::string big_text() {
    std::string s(100000, ' ');
    for (int i = 1; i <= 100000; ++i) s[i - 1] = char(i % 200 + 32);
    return s;
}

struct Exchange : UnfFixture {
    std::string exe;
    // The compile command and the program name their files without a directory, so both must run
    // with the scratch directory as their working directory.
    tvkrmd::test::ChildOptions in_dir() const {
        tvkrmd::test::ChildOptions options;
        options.cwd = dir.path;
        return options;
    }
    void SetUp() override {
        if (const char *why = tvkrmd::test::gfortran_unavailable()) GTEST_SKIP() << why;
        write_file(path("exchange.f90"), kProgram);
        auto built = run_program({"/bin/sh", "-c", "gfortran -O0 -o exchange exchange.f90"}, in_dir());
        ASSERT_EQ(built.exit_code, 0) << built.err;
        exe = path("exchange");
    }
    // Stays void because the ASSERT macros return without a value. A failed one leaves only this
    // method, and the calling test goes on to its comparisons.
    void write_ours() {
        const std::string big = big_text();
        int32_t n[3] = {kN[0], kN[1], kN[2]};
        double x[3] = {kX[0], kX[1], kX[2]};
        for (const char *which : {"le", "be"}) {
            const int32_t u = unit(30);
            ASSERT_EQ(open_file(u, path(std::string("ours_") + which + ".dat"), "UNFORMATTED",
                                [&](Keywords &k) {
                                    k.status("REPLACE");
                                    if (which[0] == 'b') k.text(kw::kConvert, "BIG_ENDIAN");
                                }),
                      0);
            // The last argument of array is a size in bytes: 3 integers of 4 and 3 reals of 8 make
            // a 36-byte record. The empty record after it matches the program's write without
            // items.
            CallBuilder w;
            w.array(kI4, n, 12).array(kR8, x, 24);
            ASSERT_EQ(write_seq(u, w), 0);
            ASSERT_EQ(write_bytes(u, ""), 0);
            ASSERT_EQ(write_bytes(u, big), 0);
            ASSERT_EQ(close_unit(u), 0);
        }
        // RECL 4 counts words and equals the program's recl=16, which counts bytes. Record 2 fills
        // all 16 bytes; record 1 holds 8 + 4 = 12, so its four bytes of padding must match
        // gfortran's too.
        const int32_t d = unit(31);
        ASSERT_EQ(open_file(d, path("ours_dir.dat"), "UNFORMATTED",
                            [](Keywords &k) { k.status("REPLACE").text(kw::kAccess, "DIRECT").number(kw::kRecl, 4); }),
                  0);
        CallBuilder w2;
        w2.ref(kR8, &x[0]).ref(kI4, &n[0]).ref(kI4, &n[1]);
        ASSERT_EQ(write_dir(d, w2, 2), 0);
        CallBuilder w1;
        w1.ref(kR8, &x[2]).ref(kI4, &n[2]);
        ASSERT_EQ(write_dir(d, w1, 1), 0);
        ASSERT_EQ(close_unit(d), 0);
        const int32_t s = unit(32);
        ASSERT_EQ(open_file(s, path("ours_stream.dat"), "BINARY", [](Keywords &k) { k.status("REPLACE"); }), 0);
        CallBuilder ws;
        ws.array(kI4, n, 12).chars("abc").array(kR8, x, 24);
        ASSERT_EQ(write_seq(s, ws), 0);
        ASSERT_EQ(close_unit(s), 0);
    }
};

TEST_F(Exchange, FilesAreByteIdenticalAndReadBothWays) {
    auto wrote = run_program({exe, "write"}, in_dir());
    ASSERT_EQ(wrote.exit_code, 0) << wrote.err;
    write_ours();
    const std::pair<const char *, const char *> pairs[] = {
        {"seq_le.dat", "ours_le.dat"}, {"seq_be.dat", "ours_be.dat"}, {"dir.dat", "ours_dir.dat"},
        {"stream.dat", "ours_stream.dat"}};
    for (const auto &[name, our_name] : pairs) {
        SCOPED_TRACE(name);
        const std::string theirs = read_file(path(name));
        const std::string ours = read_file(path(our_name));
        // read_file gives an empty string for a file it cannot read, so without this check two
        // missing files would pass as equal.
        ASSERT_FALSE(theirs.empty());
        // Comparing inside EXPECT_TRUE makes a failure print the two sizes rather than the whole
        // contents.
        EXPECT_TRUE(theirs == ours) << theirs.size() << " bytes against " << ours.size();
    }
    auto read_back = run_program({exe, "read"}, in_dir());
    EXPECT_EQ(read_back.exit_code, 0) << read_back.err;
    // The program reports a wrong value only in its output and still ends with exit code 0, so
    // this text decides: "mismatch 3", for example, points to the direct-access file.
    EXPECT_EQ(read_back.out, "read ok\n");
}

TEST_F(Exchange, GfortranFilesReadHere) {
    auto wrote = run_program({exe, "write"}, in_dir());
    ASSERT_EQ(wrote.exit_code, 0) << wrote.err;
    const std::string big = big_text();
    for (const char *which : {"le", "be"}) {
        SCOPED_TRACE(which);
        const int32_t u = unit(33);
        ASSERT_EQ(open_file(u, path(std::string("seq_") + which + ".dat"), "UNFORMATTED",
                            [&](Keywords &k) {
                                k.status("OLD");
                                if (which[0] == 'b') k.text(kw::kConvert, "BIG_ENDIAN");
                            }),
                  0);
        int32_t n[3] = {};
        double x[3] = {};
        CallBuilder r;
        r.array(kI4, n, 12).array(kR8, x, 24);
        ASSERT_EQ(read_seq(u, r), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(n[i], kN[i]);
            EXPECT_EQ(x[i], kX[i]);
        }
        // Steps over the record without items; left out, the next read would meet that empty
        // record instead of the text.
        CallBuilder empty;
        ASSERT_EQ(read_seq(u, empty), 0);
        std::string back(100000, ' ');
        CallBuilder rb;
        rb.chars(back.data(), int32_t(back.size()));
        ASSERT_EQ(read_seq(u, rb), 0);
        EXPECT_TRUE(back == big);
        CallBuilder eof;
        EXPECT_EQ(read_seq(u, eof), -1);
        ASSERT_EQ(close_unit(u), 0);
    }
    const int32_t d = unit(34);
    ASSERT_EQ(open_file(d, path("dir.dat"), "UNFORMATTED",
                        [](Keywords &k) { k.status("OLD").text(kw::kAccess, "DIRECT").number(kw::kRecl, 4); }),
              0);
    double x0 = 0;
    int32_t n01[2] = {};
    // Record 2 was written as three separate items and is read as a scalar and an 8-byte array:
    // only the order and the sizes have to agree.
    CallBuilder r2;
    r2.ref(kR8, &x0).array(kI4, n01, 8);
    ASSERT_EQ(read_dir(d, r2, 2), 0);
    EXPECT_EQ(x0, kX[0]);
    EXPECT_EQ(n01[1], kN[1]);
    const int32_t s = unit(35);
    ASSERT_EQ(open_file(s, path("stream.dat"), "BINARY", [](Keywords &k) { k.status("OLD"); }), 0);
    int32_t n[3] = {};
    char abc[3] = {};
    double x[3] = {};
    CallBuilder rs;
    // One read takes all 12 + 3 + 24 = 39 bytes in the order they were written. The reals start at
    // byte 15, right after the text, so a wrong length before them would also spoil x[2].
    rs.array(kI4, n, 12).chars(abc, 3).array(kR8, x, 24);
    ASSERT_EQ(read_seq(s, rs), 0);
    EXPECT_EQ(std::string(abc, 3), "abc");
    EXPECT_EQ(x[2], kX[2]);
}

}  // namespace
}  // namespace unf_test
