// File names of a connection: the implicit connection of data-transfer
// statements (default names, FORTn, the standard streams), DEFAULTFILE,
// blanks and long names, and the names taken from the program arguments
// or asked for on the console.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "forrtl/stmt_frame.hpp"
#include "open_support.hpp"
#include "tvkrmd/control_word.h"

namespace open_test {
namespace {

using tvkrmd::test::ChildOptions;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;
using tvkrmd::test::run_program;
using tvkrmd::test::in_dir;
using tvkrmd::test::TempDir;

namespace check = tvkrmd::rtl::check;

// The first statement on a unit, as a data-transfer entry starts it.
int32_t first_use(int32_t unit, uint32_t ctl, bool write, bool formatted = true) {
    // The family decides what an implicit connection may do. A write uses status Unknown, so a
    // missing file is created, and asks for the read-only check that yields 47. A read uses status
    // Old, so a missing file is error 29 and nothing is created.
    rtl::StatementFamily family{write ? rtl::kStmtWriteSeqFmt : rtl::kStmtRead, rtl::Access::Sequential,
                                write ? rtl::OpenStatus::Unknown : rtl::OpenStatus::Old,
                                formatted ? rtl::Form::Formatted : rtl::Form::Unformatted,
                                write ? check::kReadOnly : 0u, 0u};
    uintptr_t sb[3] = {0, 0, 0};
    rtl::Lub *lub = nullptr;
    int32_t result = 0;
    // When the prologue refuses the statement, its number is already in result and there is
    // nothing to complete. Otherwise the block it delivered must go through stmt_complete, whose
    // value is the result of the statement.
    if (!rtl::stmt_prologue(sb, unit, ctl, family, 0, &lub, &result)) return result;
    return rtl::stmt_complete(lub);
}

TEST(ImplicitConnection, DefaultNamesAndStandardStreams) {
    TempDir dir;
    // The runtime reports full names below the child's working directory. Resolving symbolic links
    // here keeps the comparison valid where the temporary directory is reached through a link.
    const std::string cwd = std::filesystem::canonical(dir.path).string();
    struct Case {
        const char *name;
        int32_t unit;
        uint32_t ctl;
        const char *env_name;
        const char *env_value;
        std::string file;      // expected name of the unit
        int std_stream;        // -1: a file opened by name; 0, 1, 2: input, output, error
        std::string created;   // file that must exist afterwards ("" none)
    };
    // Without a variable, unit 10 becomes fort.10 in the working directory. Compatibility mode
    // creates the same file but keeps the bare name. FOR_READ set to "  in.txt  " shows that
    // blanks around a value are dropped, and FORT7=con shows that a device name keeps its spelling
    // and connects to standard output.
    const Case cases[] = {
        {"unit 10", 10, 0, nullptr, nullptr, in_dir(cwd, "fort.10"), -1, "fort.10"},
        {"unit 10 with FORT10", 10, 0, "FORT10", "OUT.TXT", in_dir(cwd, "OUT.TXT"), -1, "OUT.TXT"},
        {"unit 10, compatibility mode", 10, TVKRMD_CTL_COMPAT, nullptr, nullptr, "fort.10", -1, "fort.10"},
        {"unit 5", 5, 0, nullptr, nullptr, "CONIN$", 0, ""},
        {"unit 6", 6, 0, nullptr, nullptr, "CONOUT$", 1, ""},
        {"unit 0", 0, 0, nullptr, nullptr, "CONOUT$", 2, ""},
        {"unit 6 with FORT6", 6, 0, "FORT6", "six.txt", in_dir(cwd, "six.txt"), -1, "six.txt"},
        {"PRINT unit", -1, 0, nullptr, nullptr, "CONOUT$", 1, ""},
        {"TYPE unit", -2, 0, nullptr, nullptr, "CONOUT$", 1, ""},
        {"ACCEPT unit", -3, 0, nullptr, nullptr, "CONIN$", 0, ""},
        {"READ unit", -4, 0, nullptr, nullptr, "CONIN$", 0, ""},
        {"PRINT unit with FOR_PRINT", -1, 0, "FOR_PRINT", "printed.txt", in_dir(cwd, "printed.txt"), -1, "printed.txt"},
        {"READ unit with FOR_READ", -4, 0, "FOR_READ", "  in.txt  ", in_dir(cwd, "in.txt"), -1, "in.txt"},
        {"unit 7 with FORT7=con", 7, 0, "FORT7", "con", "con", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildOptions o;
        o.cwd = dir.path;
        // Variables inherited from the calling shell would redirect the units. The one a case
        // needs is set through env, which has to win over this list because FORT10, for example,
        // is in both.
        o.unset_env = {"FORT10", "FORT6", "FORT7", "FOR_PRINT", "FOR_READ"};
        if (c.env_name) o.env = {{c.env_name, c.env_value}};
        // Each case gets a child process, so every unit starts unconnected and the variables of
        // one case cannot reach the next.
        ChildResult r = run_in_child(
            [&] {
                int32_t v = first_use(c.unit, c.ctl, true);
                rtl::Lub *lub = unit_block(c.unit);
                static const pf::StdStream kStreams[] = {pf::StdStream::Input, pf::StdStream::Output,
                                                         pf::StdStream::Error};
                // For a file it is enough that the handle is none of the standard ones. For a
                // stream the handle must be exactly the one kStreams selects, which tells unit 6
                // (output) from unit 0 (error) although both are named CONOUT$.
                bool handle_ok = c.std_stream < 0 ? !pf::is_std_handle(lub->os_handle)
                                                  : lub->os_handle == pf::get_std_handle(kStreams[c.std_stream]);
                // The parent compares the whole of stderr with this line, so the statement itself
                // must print nothing there. Unit 5 gives "0|CONIN$|1|1": result, name, handle as
                // expected, connected.
                std::fprintf(stderr, "%d|%s|%d|%d", v, unit_name(c.unit).c_str(), handle_ok,
                             (lub->flags1 & f1::kConnected) != 0);
            },
            o);
        EXPECT_EQ(r.err, "0|" + c.file + "|1|1");
        // The file is removed because two cases expect fort.10, and the second must create it
        // itself instead of finding the one left by the first.
        if (!c.created.empty()) {
            EXPECT_TRUE(exists(dir.file(c.created)));
            std::filesystem::remove(dir.file(c.created));
        }
    }
}

TEST(ImplicitConnection, DefineFileGivesRecordLengthAndLimit) {
    TempDir dir;
    ChildOptions o;
    o.cwd = dir.path;
    o.unset_env = {"FORT13"};
    ChildResult r = run_in_child(
        [] {
            // The block is filled by hand with what a DEFINE FILE leaves behind, before any
            // statement uses the unit. The prologue then has to build the direct connection from
            // these fields alone.
            rtl::Lub *lub = unit_block(13);
            int32_t variable = 0;
            lub->flags1 |= f1::kDefineFile;
            // This must reach recl_bytes as 8. Taken as 4-byte units it would come out as 32.
            lub->define_recl = 8;
            lub->max_records = 5;
            lub->assoc_var = &variable;
            lub->assoc_type = 9;
            rtl::StatementFamily family{rtl::kStmtWrite, rtl::Access::Direct, rtl::OpenStatus::Unknown,
                                        rtl::Form::Unformatted, 0u, 0u};
            uintptr_t sb[3] = {0, 0, 0};
            rtl::Lub *held = nullptr;
            int32_t result = -99;
            bool ok = rtl::stmt_prologue(sb, 13, TVKRMD_CTL_IOSTAT, family, 1, &held, &result);
            if (ok) rtl::stmt_complete(held);
            // The fields are read after the statement has completed, so they show what stays with
            // the unit: prologue accepted, record length, record limit, associated variable kept,
            // direct access set.
            std::printf("%d %u %d %d %d", ok, lub->recl_bytes, lub->max_records, lub->assoc_var == &variable,
                        (lub->flags1 & f1::kDirect) != 0);
        },
        o);
    // A DEFINE FILE record length counts bytes, not 4-byte units.
    EXPECT_EQ(r.out, "1 8 5 1 1");
}

TEST(ImplicitConnection, ReadOfANeverOpenedUnitNeedsTheFile) {
    TempDir dir;
    ChildOptions o;
    o.cwd = dir.path;
    o.unset_env = {"FORT11", "FORT0", "f77_dump_flag", "tarvikfort_dump_flag"};
    // Without IOSTAT the error ends the child, so the result of first_use is not looked at. The
    // system's own message comes first, then the numbered report with unit and full name.
    ChildResult r = run_in_child([] { first_use(11, 0, false); }, o);
    const std::string cwd = std::filesystem::canonical(dir.path).string();
    EXPECT_EQ(r.err, "forrtl: The system cannot find the file specified.\r\n"
                     "forrtl: severe (29): file not found, unit 11, file " + in_dir(cwd, "fort.11") + "\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(29));
    EXPECT_FALSE(exists(dir.file("fort.11")));
    // With IOSTAT= the statement returns 29 and the unit stays unconnected.
    r = run_in_child(
        [] {
            int32_t v = first_use(11, TVKRMD_CTL_IOSTAT, false);
            std::printf("%d %d", v, (unit_block(11)->flags1 & f1::kConnected) != 0);
        },
        o);
    EXPECT_EQ(r.out, "29 0");
}

#ifndef _WIN32
TEST(ImplicitConnection, ReadOnlyFallbackThenWriteIsRefused) {
    if (geteuid() != 0 && access("/", W_OK) == 0) GTEST_SKIP() << "needs a user that cannot write the file";
    TempDir dir;
    tvkrmd::test::write_file(dir.file("fort.12"), "line\r\n");
    // With write permission gone for everybody, an open for writing has to fail, which is the
    // condition for the read-only fallback.
    std::filesystem::permissions(dir.file("fort.12"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    // The child may run under another user id, which still has to be able to enter this directory.
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    ChildOptions o;
    o.cwd = dir.path;
    o.unset_env = {"FORT12", "FORT0", "f77_dump_flag", "tarvikfort_dump_flag"};
    const std::string cwd = std::filesystem::canonical(dir.path).string();
    ChildResult r = run_in_child(
        [] {
            // The group has to change first, because a process that has given up user id 0 may no
            // longer change its group. Root must be dropped at all because file permissions do not
            // stop it from writing. The exit code 3 differs from the expected 47, so a failed
            // switch shows up as a failed test.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            // The first write connects the unit read-only and is then itself refused with 47. With
            // IOSTAT the process goes on and can look at the flag.
            int32_t v = first_use(12, TVKRMD_CTL_IOSTAT, true);
            std::printf("%d %d;", v, (unit_block(12)->flags1 & f1::kReadOnly) != 0);
            // The next statement ends the process, so the text is pushed out before that instead
            // of relying on the way the runtime exits.
            std::fflush(stdout);
            // The unit is already connected here, so this reaches the read-only check without
            // opening anything. Lacking IOSTAT, it reports the error and exits.
            first_use(12, 0, true);
        },
        o);
    EXPECT_EQ(r.out, "47 1;") << "the unit stays connected, read-only";
    EXPECT_EQ(r.err, "forrtl: severe (47): write to READONLY file, unit 12, file " + in_dir(cwd, "fort.12") + "\r\n");
    EXPECT_EQ(r.exit_code, 47);
}
#else
TEST(ImplicitConnection, ReadOnlyFallbackThenWriteIsRefused) {
    GTEST_SKIP() << "needs POSIX user ids (setuid) to drop privileges";
}
#endif

TEST(OpenNames, DefaultFileBlanksAndLength) {
    TempDir dir;
    const std::string d = dir.path;
    struct Case {
        const char *name;
        std::string file;
        std::string defaultfile;  // "" : not given
        std::string expected;
    };
    // A separator is added between DEFAULTFILE and FILE only if there is none. The 300 trailing
    // blanks would break the length limit if they were counted, so they have to be trimmed first.
    // The directory "sub" is not created by this test, so "/./sub/../x.dat" has to be resolved as
    // text and not by walking the path.
    const Case cases[] = {
        {"full name", d + "/x.dat", "", in_dir(d, "x.dat")},
        {"DEFAULTFILE", "x.dat", d, in_dir(d, "x.dat")},
        {"DEFAULTFILE with its separator", "x.dat", d + "/", d + "/x.dat"},
        {"DEFAULTFILE with blanks", "x.dat", "  " + d + "  ", in_dir(d, "x.dat")},
        {"blanks around the name", "   " + d + "/x.dat   ", "", in_dir(d, "x.dat")},
        {"trailing blanks beyond 256 characters", d + "/x.dat" + std::string(300, ' '), "", in_dir(d, "x.dat")},
        {"an absolute FILE keeps its directory", d + "/x.dat", "/nowhere", d + "/x.dat"},
        {"dot segments resolved", d + "/./sub/../x.dat", "", in_dir(d, "x.dat")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keywords k;
        k.file(c.file);
        // An empty entry leaves the keyword out of the list altogether, which is not the same as
        // passing a blank DEFAULTFILE.
        if (!c.defaultfile.empty()) k.text(kw::kDefaultFile, c.defaultfile);
        ASSERT_EQ(open_unit(61, TVKRMD_CTL_IOSTAT, k), 0);
        EXPECT_EQ(unit_name(61), c.expected);
        EXPECT_TRUE(exists(c.expected));
        // Unit 61 serves every case, so it has to be given up before the next OPEN on it.
        drop_unit(61);
    }
    Keywords too_long;
    // The directory alone has 256 characters, so joining even the one-letter name to it goes over
    // the limit.
    too_long.text(kw::kDefaultFile, std::string(256, 'd')).file("x");
    EXPECT_EQ(open_unit(61, TVKRMD_CTL_IOSTAT, too_long), 43);
    drop_unit(61);
    Keywords inner_nul;
    // The explicit length 4 keeps the NUL and the "b" after it; built from a plain C string the
    // name would end at "/a". The last check of this test looks for exactly that shortened file.
    inner_nul.file(d + std::string("/a\0b", 4));
    EXPECT_EQ(open_unit(61, TVKRMD_CTL_IOSTAT, inner_nul), 43) << "a name is never cut at a NUL";
    drop_unit(61);
    EXPECT_FALSE(exists(d + "/a"));
}

// Runs in the program started by OpenPrompt.NamesFromArgumentsThenConsole.
TEST(OpenPrompt, ChildBody) {
    // An ordinary run of the test program also reaches this test. The variable is set only by the
    // test below, so the body does not consume arguments or console input there.
    if (std::getenv("OPEN_PROMPT_BODY") == nullptr) GTEST_SKIP() << "runs only as the child of the prompt test";
    std::string names;
    // The order of units matters, because all four draw on the same program arguments and then on
    // the same console input. A blank FILE together with the prompt flag makes OPEN look for a
    // name there.
    for (int32_t unit : {71, 72, 73, 74}) {
        Keywords k;
        k.file("   ");
        int32_t v = open_unit(unit, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_PROMPT_NAMES, k);
        names += std::to_string(v) + ":" + unit_name(unit) + ";";
    }
    std::fprintf(stderr, "[%s]", names.c_str());
}

TEST(OpenPrompt, NamesFromArgumentsThenConsole) {
    TempDir dir;
    const std::string cwd = std::filesystem::canonical(dir.path).string();
    ChildOptions o;
    o.cwd = dir.path;
    // The filter goes through the environment because anything on the command line would be taken
    // as a file name. Without it the started program would run all its tests, this one included.
    o.env = {{"OPEN_PROMPT_BODY", "1"}, {"GTEST_FILTER", "OpenPrompt.ChildBody"}};
    // The empty first line makes unit 72 ask again, and " c.dat " then answers with blanks to
    // trim. Nothing is left for units 73 and 74, so both get -1 and no name.
    o.stdin_text = "\n c.dat \n";
    ChildResult r = run_program({TVKRMD_BINARY_DIR "/tests/test_open", " a.dat ", ""}, o);
    // The first argument names the first unit; the empty second one is used
    // up and the console is asked until the answer is not blank; at the end
    // of the input the OPEN fails as a READ at end of file would.
    EXPECT_NE(r.err.find("[0:" + in_dir(cwd, "a.dat") + ";0:" + in_dir(cwd, "c.dat") + ";-1:;-1:;]"), std::string::npos) << r.err;
    const std::string q72 = "File name missing or blank - please enter file name\r\nUNIT 72? ";
    const std::string q73 = "File name missing or blank - please enter file name\r\nUNIT 73? ";
    const std::string q74 = "File name missing or blank - please enter file name\r\nUNIT 74? ";
    // Unit 72 is asked twice, because its first answer was blank, and units 73 and 74 once each.
    // The prompts must follow one another directly, with nothing printed in between.
    EXPECT_NE(r.out.find(q72 + q72 + q73 + q74), std::string::npos) << r.out;
    // Unit 71 got its name from the first argument, so the console must not have been asked for
    // it.
    EXPECT_EQ(r.out.find("UNIT 71?"), std::string::npos);
    EXPECT_TRUE(exists(dir.file("a.dat")) && exists(dir.file("c.dat")));
}

}  // namespace
}  // namespace open_test
