// Formatted statements on units that are not connected yet: the implicit
// connection of PRINT, of a numbered unit, and of a READ of a missing file.
#include "fmt_support.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

TEST(ImplicitConnection, PrintAndPromptOnStandardOutput) {
    auto result = run_in_child([] {
        Format line("('x=',I3)"), prompt("(A,$)");
        const int32_t n = 42;
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder a, b, c;
        a.ref(9, &n).end();
        b.chars("Name? ").end();
        c.ref(9, &n).end();
        for_write_seq_fmt(sb, -1, 0, a.d(), a.a(), line.compiled);
        for_write_seq_fmt(sb, -1, 0, b.d(), b.a(), prompt.compiled);
        for_write_seq_fmt(sb, -1, 0, c.d(), c.a(), line.compiled);
    });
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "x= 42\r\nName? x= 42\r\n");
}

TEST(ImplicitConnection, NumberedUnitAndMissingInput) {
    TempDir dir;
    ChildOptions options;
    options.cwd = dir.path;
    options.unset_env = {"FORT12", "FORT13"};
    auto result = run_in_child([] {
        Format f("(A)");
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder w;
        w.chars("hello").end();
        if (for_write_seq_fmt(sb, 12, 0, w.d(), w.a(), f.compiled) != 0) _exit(3);
        char got[6] = {};
        CallBuilder r;
        r.chars(got, 5).end();
        int32_t missing = for_read_seq_fmt(sb, 13, ctl::kIostat, r.d(), r.a(), f.compiled);
        _exit(missing == 29 ? 0 : 4);
    }, options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(dir.file("fort.12")), "hello\r\n");
}

}  // namespace
