// Interoperability with gfortran: gfortran reads the namelist output of this
// library in both styles and gets the values it was given; this library
// reads gfortran's namelist output in standard-conforming mode and gets the
// same values. Skipped when gfortran is not installed.
#include <cstring>
#include <string>

#include "namelist/nml_support.hpp"
#include "support/child_process.hpp"
#include "support/scratch_files.hpp"

namespace tvkrmd::test {
namespace {

// Compiles a small Fortran program with gfortran and exchanges namelist files with it in a scratch
// directory. The fixture builds that program before a test body runs, and its first argument
// selects whether it writes a file, reads one or just prints its own values. Both sides set the
// same values independently, in set_values() and in Values::set(), so a change to one needs the
// same change in the other. Towards gfortran the comparison is between two printed lines; towards
// the library it is between two Values objects.
bool have_gfortran() {
    const ChildResult r = run_program({"/bin/sh", "-c", "command -v gfortran"});
    return r.exit_code == 0;
}

// The group on both sides: the values set, printed in one line.
constexpr char kProgram[] = R"(program nml_peer
  implicit none
  type point
    integer :: k
    real :: r(2)
  end type
  integer*4 :: i
  integer*1 :: b
  real*8 :: x, arr(5)
  character(len=16) :: c
  logical :: l(3)
  complex :: z
  type(point) :: s(2)
  character(len=8) :: mode
  namelist /grp/ i, b, x, arr, c, l, z, s
  call get_command_argument(1, mode)
  if (mode == 'write') then
    call set_values()
    open(10, file='from_gfortran.nml')
    write(10, nml=grp)
    close(10)
  else if (mode == 'read') then
    i = 0; b = 0; x = 0; arr = 0; c = ''; l = .false.; z = 0; s = point(0, 0.0)
    open(10, file='from_library.nml', status='old')
    read(10, nml=grp)
    close(10)
    call show()
  else
    call set_values()
    call show()
  end if
contains
  subroutine set_values()
    i = -123456; b = -7; x = 1234.5d0
    arr = (/ 1d0, 1d0, 1d0, 0.25d0, -3d10 /)
    c = 'it''s "q"'
    l = (/ .true., .true., .false. /)
    z = (1.5, -0.25)
    s(1) = point(1, (/ 3.0, 3.0 /)); s(2) = point(2, (/ 4.0, 5.0 /))
  end subroutine
  subroutine show()
    write(*, '(i0,1x,i0,6(1x,es24.16e3),1x,a,3(1x,l1),2(1x,es15.7e2),2(1x,i0,2(1x,es15.7e2)))') &
      i, b, x, arr, '[' // c // ']', l, z, s
  end subroutine
end program
)";

// Mirrors the Fortran type point: a 4-byte integer and two 4-byte reals, 12 bytes with no padding.
// That lets sizeof(Point) serve as the element stride and memcmp compare whole elements.
struct Point {
    int32_t k;
    float r[2];
};

struct Values {
    int32_t i = 0;
    int8_t b = 0;
    double x = 0;
    double arr[5] = {};
    char c[16];
    int32_t l[3] = {};
    float z[2] = {};
    Point s[2] = {};
    // Starts the text as blanks, the Fortran padding character, so a value that was never read
    // cannot match the one from set().
    Values() { std::memset(c, ' ', sizeof c); }

    void set() {
        i = -123456;
        b = -7;
        x = 1234.5;
        const double a[5] = {1, 1, 1, 0.25, -3e10};
        std::memcpy(arr, a, sizeof arr);
        // The literal is eight characters of text and eight blanks, so exactly 16 bytes are copied
        // and the terminator stays out.
        std::memcpy(c, "it's \"q\"        ", 16);
        // True is stored as -1, with all bits set; operator== compares these bytes, so any other
        // nonzero value would count as a difference.
        l[0] = l[1] = -1;
        l[2] = 0;
        z[0] = 1.5f;
        z[1] = -0.25f;
        s[0] = {1, {3, 3}};
        s[1] = {2, {4, 5}};
    }
    // The descriptors hold addresses inside this object, so it must outlive the call that uses
    // them. Section bounds are lower, upper and stride in bytes: {1, 5, 8} is arr(5) of 8-byte
    // reals. The components k and r are described for s[0] alone.
    CallBuilder group() {
        CallBuilder g;
        g.chars("grp").chars("i").ref(9, &i).chars("b").ref(5, &b).chars("x").ref(48, &x);
        g.chars("arr").section(48, arr, {{1, 5, 8}}).chars("c").chars(c, 16);
        g.chars("l").section(16, l, {{1, 3, 4}}).chars("z").ref(28, z);
        g.chars("s").char_section(reinterpret_cast<char *>(s), sizeof(Point), {{1, 2, sizeof(Point)}});
        struct_begin(g, 2, 5);
        g.chars("k").ref(9, &s[0].k).chars("r").section(26, s[0].r, {{1, 2, 4}});
        struct_end(g);
        return g.end();
    }
    // Compares arrays byte for byte, which is stricter than == on floating-point values: 0.0 and
    // -0.0 would differ.
    bool operator==(const Values &o) const {
        return i == o.i && b == o.b && x == o.x && std::memcmp(arr, o.arr, sizeof arr) == 0 &&
               std::memcmp(c, o.c, sizeof c) == 0 && std::memcmp(l, o.l, sizeof l) == 0 &&
               std::memcmp(z, o.z, sizeof z) == 0 && std::memcmp(s, o.s, sizeof s) == 0;
    }
};

struct GfortranPeer : ::testing::Test {
    TempDir dir;
    std::string exe;

    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests never reach an empty exe.
        if (!have_gfortran()) GTEST_SKIP() << "gfortran not found: the interoperability tests are skipped";
        const std::string source = dir.file("nml_peer.f90");
        write_file(source, kProgram);
        exe = dir.file("nml_peer");
        const ChildResult built = run_program({"/bin/sh", "-c", "gfortran -o '" + exe + "' '" + source + "'"});
        ASSERT_EQ(built.exit_code, 0) << built.err;
    }
    ChildResult peer(const std::string &mode) {
        ChildOptions options;
        options.cwd = dir.path;
        // The Fortran program opens its files by bare name, so it has to run inside the scratch
        // directory.
        return run_program({exe, mode}, options);
    }
};

struct Style {
    const char *label;
    NmlMode mode;
};

TEST_F(GfortranPeer, GfortranReadsBothOutputStyles) {
    const ChildResult expected = peer("show");
    ASSERT_EQ(expected.exit_code, 0);
    const Style styles[] = {
        {"older style", {}},
        {"standard style, quotes", {.standard = true, .delim = '"'}},
        {"standard style, apostrophes", {.standard = true, .delim = '\''}},
    };
    for (const Style &style : styles) {
        SCOPED_TRACE(style.label);
        {
            // The inner block ends the unit's lifetime before the peer opens the same file. The
            // path is set before open() so that the output lands under the name that the peer's
            // read mode expects.
            NmlUnit unit;
            unit.path = dir.file("from_library.nml");
            unit.open("", style.mode);
            Values v;
            v.set();
            ASSERT_EQ(unit.write(v.group()), 0);
        }
        const ChildResult got = peer("read");
        ASSERT_EQ(got.exit_code, 0) << got.err;
        EXPECT_EQ(got.out, expected.out);
    }
}

TEST_F(GfortranPeer, LibraryReadsGfortranOutputInStandardMode) {
    ASSERT_EQ(peer("write").exit_code, 0);
    NmlUnit unit;
    const std::string written = read_file(dir.file("from_gfortran.nml"));
    unit.open(written, {.standard = true});
    // got starts as zeros and blanks, so it can equal expected only through values that the READ
    // stored.
    Values got, expected;
    expected.set();
    ASSERT_EQ(unit.read(got.group()), 0) << written;
    EXPECT_TRUE(got == expected) << written;
}

}  // namespace
}  // namespace tvkrmd::test
