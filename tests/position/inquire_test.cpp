// INQUIRE: the answer matrix (no unit / not connected / connected, by form,
// access, record type and position, with and without the standard answers)
// and agreement with gfortran for the answers both define the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "position_support.hpp"
#include "support/child_process.hpp"
#include "support/gfortran.hpp"

namespace position_test {
namespace {

// The generated gfortran program opens unit 23 as a literal, so this number must stay the same for
// the NUMBER answers to agree.
constexpr int32_t kUnit = 23;
namespace kw = open_test::kw;

// Runs parallel to kTextCodes: entry i of both must name the same answer. RECORDTYPE and NAME must
// stay last, because gfortran_answers() leaves out the final two entries.
const char *const kTextKeywords[] = {"ACCESS", "FORM", "SEQUENTIAL", "DIRECT", "FORMATTED", "UNFORMATTED",
                                     "ACTION", "READ", "WRITE", "READWRITE", "BLANK", "DELIM",
                                     "PAD", "POSITION", "RECORDTYPE", "NAME"};
const int32_t kTextCodes[] = {TVKRMD_INQ_ACCESS, TVKRMD_INQ_FORM, TVKRMD_INQ_SEQUENTIAL, TVKRMD_INQ_DIRECT,
                              TVKRMD_INQ_FORMATTED, TVKRMD_INQ_UNFORMATTED, TVKRMD_INQ_ACTION, TVKRMD_INQ_READ,
                              TVKRMD_INQ_WRITE, TVKRMD_INQ_READWRITE, TVKRMD_INQ_BLANK, TVKRMD_INQ_DELIM,
                              TVKRMD_INQ_PAD, TVKRMD_INQ_POSITION, TVKRMD_INQ_RECORDTYPE, TVKRMD_INQ_NAME};
constexpr size_t kTexts = sizeof kTextCodes / sizeof kTextCodes[0];

// Every answer of one INQUIRE, as text: "EXIST=T NUMBER=7 ACCESS=SEQUENTIAL ...".
struct Answers {
    std::map<std::string, std::string> v;
    int32_t result = 0;
    // Looking up a key that is absent inserts an empty string, so a misspelt key in a test
    // compares as "" instead of raising an error.
    const std::string &operator[](const std::string &k) { return v[k]; }
};

// Asks for every answer in one call and turns them into text, so that tests can state their
// expectations as string pairs. An empty file name leaves out the FILE keyword and the inquiry
// goes by unit alone; by file, callers pass TVKRMD_INQ_BY_FILE as the unit.
Answers inquire(int32_t unit, const std::string &file = {}, uint32_t ctl = kIostat) {
    char texts[kTexts][300];
    // 7 is none of the logical values 0, -1 and 1, so a logical answer that is never stored shows
    // up as "?".
    int32_t exist = 7, opened = 7, named = 7, number = 7, nextrec = 7;
    CallBuilder b;
    if (!file.empty()) b.keyword(56, 4, TVKRMD_INQ_FILE, 0).text(file.data(), uint32_t(file.size()));
    b.keyword(16, 3, TVKRMD_INQ_EXIST, 0).addr(&exist);
    b.keyword(16, 3, TVKRMD_INQ_OPENED, 0).addr(&opened);
    b.keyword(16, 3, TVKRMD_INQ_NAMED, 0).addr(&named);
    b.keyword(9, 3, TVKRMD_INQ_NUMBER, 0).addr(&number);
    b.keyword(9, 3, TVKRMD_INQ_NEXTREC, 0).addr(&nextrec);
    for (size_t i = 0; i < kTexts; ++i) b.keyword(56, 4, kTextCodes[i], 0).text(texts[i], sizeof texts[i]);
    // The list must be closed before the call below reads it.
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    Answers a;
    a.result = for_inquire(sb, unit, ctl, b.d(), b.a());
    // Keeps the two true values apart: -1 is the usual one, while 1 is expected from a unit opened
    // with TVKRMD_CTL_NONZERO_TRUE.
    auto logical = [](int32_t x) { return x == 0 ? "F" : x == -1 ? "T" : x == 1 ? "1" : "?"; };
    a.v["EXIST"] = logical(exist);
    a.v["OPENED"] = logical(opened);
    a.v["NAMED"] = logical(named);
    a.v["NUMBER"] = std::to_string(number);
    a.v["NEXTREC"] = std::to_string(nextrec);
    for (size_t i = 0; i < kTexts; ++i) {
        std::string t(texts[i], sizeof texts[i]);
        // Answers are padded with blanks and have no terminator. For an all-blank answer
        // find_last_not_of() returns npos, npos + 1 is 0, and the whole string is erased.
        t.erase(t.find_last_not_of(' ') + 1);
        a.v[kTextKeywords[i]] = t;
    }
    return a;
}

TEST(Inquire, NoUnitAndNotConnected) {
    struct Case {
        const char *name;
        int32_t unit;
        uint32_t ctl;
        std::map<std::string, std::string> expect;
    };
    // Each case lists just the answers it is about. The inquiry itself succeeds even for the
    // invalid unit, which is reported through EXIST instead. The standard answers use a second
    // unused number, so the case before cannot affect them.
    const Case cases[] = {
        {"invalid unit", -7, kIostat,
         {{"EXIST", "F"}, {"OPENED", "F"}, {"NUMBER", "0"}, {"ACCESS", "UNKNOWN"}, {"FORM", "UNKNOWN"},
          {"SEQUENTIAL", "UNKNOWN"}, {"ACTION", "UNDEFINED"}, {"PAD", "YES"}, {"POSITION", "UNDEFINED"},
          {"NAME", ""}}},
        {"never used", 77, kIostat,
         {{"EXIST", "T"}, {"OPENED", "F"}, {"NAMED", "F"}, {"NUMBER", "77"}, {"ACCESS", "UNKNOWN"},
          {"FORM", "UNKNOWN"}, {"BLANK", "UNKNOWN"}, {"DELIM", "UNDEFINED"}, {"READ", "UNKNOWN"}}},
        {"never used, standard answers", 78, kIostat | TVKRMD_CTL_STANDARD,
         {{"EXIST", "T"}, {"NUMBER", "-1"}, {"ACCESS", "UNDEFINED"}, {"FORM", "UNDEFINED"},
          {"BLANK", "UNDEFINED"}, {"SEQUENTIAL", "UNKNOWN"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Answers a = inquire(c.unit, {}, c.ctl);
        EXPECT_EQ(a.result, 0);
        for (const auto &[k, v] : c.expect) EXPECT_EQ(a[k], v) << k;
    }
    // The cases depend on these numbers having no history, so both are dropped again at the end.
    open_test::drop_unit(77);
    open_test::drop_unit(78);
}

TEST(Inquire, ConnectedByFormAccessRecordTypeAndPosition) {
    TempDir dir;
    struct Case {
        const char *name;
        // Keyword codes with their values as text; the loop below converts RECL to a number. An
        // empty list opens the file with the defaults.
        std::vector<std::pair<int32_t, std::string>> open;
        std::map<std::string, std::string> expect;
    };
    // The direct case gives no FORM and so also checks that direct access defaults to UNFORMATTED.
    // NEXTREC is 1 on a newly opened direct unit and 0 on a sequential one.
    const Case cases[] = {
        {"formatted sequential",
         {},
         {{"ACCESS", "SEQUENTIAL"}, {"FORM", "FORMATTED"}, {"SEQUENTIAL", "YES"}, {"DIRECT", "NO"},
          {"FORMATTED", "YES"}, {"UNFORMATTED", "NO"}, {"RECORDTYPE", "STREAM_LF"}, {"BLANK", "NULL"},
          {"DELIM", "NONE"}, {"POSITION", "ASIS"}, {"ACTION", "READWRITE"}, {"NEXTREC", "0"}}},
        {"unformatted direct read-only",
         {{kw::kAccess, "DIRECT"}, {kw::kAction, "READ"}, {kw::kRecl, "2"}},
         {{"ACCESS", "DIRECT"}, {"FORM", "UNFORMATTED"}, {"SEQUENTIAL", "NO"}, {"DIRECT", "YES"},
          {"UNFORMATTED", "YES"}, {"RECORDTYPE", "FIXED"}, {"BLANK", "UNKNOWN"}, {"DELIM", "UNDEFINED"},
          {"ACTION", "READ"}, {"READ", "YES"}, {"WRITE", "NO"}, {"READWRITE", "NO"}, {"POSITION", "UNDEFINED"},
          {"NEXTREC", "1"}}},
        {"append, write-only, quote",
         {{kw::kPosition, "APPEND"}, {kw::kAction, "WRITE"}, {kw::kDelim, "QUOTE"}, {kw::kBlank, "ZERO"}},
         {{"POSITION", "APPEND"}, {"ACTION", "WRITE"}, {"READ", "NO"}, {"WRITE", "YES"}, {"DELIM", "QUOTE"},
          {"BLANK", "ZERO"}}},
        {"unformatted segmented, rewind",
         {{kw::kForm, "UNFORMATTED"}, {kw::kRecordType, "SEGMENTED"}, {kw::kPosition, "REWIND"}},
         {{"RECORDTYPE", "SEGMENTED"}, {"POSITION", "REWIND"}, {"FORMATTED", "NO"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("c.dat");
        // The cases share one path, so the file is emptied before each open.
        write_file(path, "");
        Keywords k;
        for (const auto &[code, value] : c.open) {
            if (code == kw::kRecl)
                k.number(code, std::atoi(value.c_str()));
            else
                k.text(code, value);
        }
        ASSERT_EQ(open_file(kUnit, path, k), 0);
        Answers a = inquire(kUnit);
        EXPECT_EQ(a.result, 0);
        // From here to close_unit() the checks are EXPECTs: a fatal assertion would return with
        // the unit still connected, and the next open of kUnit would meet it.
        EXPECT_EQ(a["OPENED"], "T");
        EXPECT_EQ(a["NUMBER"], std::to_string(kUnit));
        EXPECT_EQ(a["NAMED"], "T");
        EXPECT_EQ(a["NAME"], open_test::unit_name(kUnit));
        for (const auto &[key, v] : c.expect) EXPECT_EQ(a[key], v) << key;
        // By file the same unit is found under its resolved name.
        Answers f = inquire(TVKRMD_INQ_BY_FILE, path);
        EXPECT_EQ(f["NUMBER"], std::to_string(kUnit));
        EXPECT_EQ(f["ACCESS"], a["ACCESS"]);
        close_unit(kUnit);
    }
}

TEST(Inquire, PositionAfterRewindAndLogicalTrueValue) {
    TempDir dir;
    // The flag is given when the unit is opened and not in the inquiry below, so EXIST=1 shows
    // that the unit remembers which true value to use.
    ASSERT_EQ(open_file(kUnit, dir.file("p.txt"), {}, kIostat | TVKRMD_CTL_NONZERO_TRUE), 0);
    // Declared after dir, so it is destroyed first, while the directory still exists.
    Closer closer{kUnit};
    ASSERT_EQ(write_line(kUnit, "x"), 0);
    ASSERT_EQ(rewind_unit(kUnit), 0);
    Answers a = inquire(kUnit);
    EXPECT_EQ(a["POSITION"], "REWIND");
    EXPECT_EQ(a["EXIST"], "1");
}

TEST(Inquire, ByFile) {
    TempDir dir;
    std::string path = dir.file("here.txt");
    write_file(path, "x");
    Answers there = inquire(TVKRMD_INQ_BY_FILE, path);
    EXPECT_EQ(there["EXIST"], "T");
    EXPECT_EQ(there["OPENED"], "F");
    // A file found by name has a name even when no unit is connected to it, so NAMED is true while
    // OPENED is false.
    EXPECT_EQ(there["NAMED"], "T");
    EXPECT_EQ(there["NAME"], path);
    EXPECT_EQ(inquire(TVKRMD_INQ_BY_FILE, dir.file("missing"))["EXIST"], "F");
    // Blanks name no file: EXIST is false, with no prompt and no program
    // argument taken, even when names are prompted for.
    Answers blanks = inquire(TVKRMD_INQ_BY_FILE, "    ", kIostat | TVKRMD_CTL_PROMPT_NAMES);
    EXPECT_EQ(blanks.result, 0);
    EXPECT_EQ(blanks["EXIST"], "F");
    EXPECT_EQ(blanks["NAMED"], "F");
}

TEST(Inquire, InvalidKeywordsAndIofocus) {
    int32_t x = 0;
    CallBuilder bad;
    bad.keyword(9, 3, 3, 0).addr(&x).end();  // code 3 is no INQUIRE keyword
    uintptr_t sb[3] = {0, 0, 0};
    // With kIostat the error number comes back as the result, so the test can compare it: 48 here
    // for the unknown keyword.
    EXPECT_EQ(for_inquire(sb, 5, kIostat, bad.d(), bad.a()), 48);
    TempDir dir;
    ASSERT_EQ(open_file(kUnit, dir.file("w.txt")), 0);
    Closer closer{kUnit};
    CallBuilder focus;
    focus.keyword(16, 3, TVKRMD_INQ_IOFOCUS, 0).addr(&x).end();
    // IOFOCUS is a known keyword, but this unit is an ordinary file, and the answer is error 562
    // rather than a value.
    EXPECT_EQ(for_inquire(sb, kUnit, kIostat, focus.d(), focus.a()), 562);
}

// ------------------------------------------------------------ gfortran --

// Runs a small gfortran program that opens a file as `open_spec` says and
// prints the answers in the form of inquire() above.
std::map<std::string, std::string> gfortran_answers(const TempDir &dir, const std::string &open_spec) {
    std::string src = dir.file("q.f90");
    std::string prog = "program q\n  character(len=40) :: t(" + std::to_string(kTexts) +
                       ")\n  logical :: e, o, n\n  integer :: num, nr\n"
                       "  open (23, file='g.dat'" + open_spec + ")\n"
                       "  inquire (23, exist=e, opened=o, named=n, number=num, nextrec=nr";
    // The last two, RECORDTYPE and NAME, are left out: gfortran has no
    // RECORDTYPE, and NAME is the full path in both.
    const size_t shared = kTexts - 2;
    // Each keyword goes on a continuation line of its own, which keeps the source within Fortran's
    // line length. Fortran arrays count from 1, hence i + 1.
    for (size_t i = 0; i < shared; ++i)
        prog += ", &\n    " + std::string(kTextKeywords[i]) + "=t(" + std::to_string(i + 1) + ")";
    // The explicit format gives a first line such as "T T T 23 0" for the sscanf() below. The text
    // answers follow, one to a line, in the order of kTextKeywords.
    prog += ")\n  print '(L1,1X,L1,1X,L1,1X,I0,1X,I0)', e, o, n, num, nr\n";
    prog += "  print '(A)', (trim(t(i)), i = 1, " + std::to_string(shared) + ")\nend program\n";
    write_file(src, prog);
    auto built = tvkrmd::test::run_program({"/bin/sh", "-c", "gfortran -o '" + dir.file("q") + "' '" + src + "'"});
    if (built.exit_code != 0) {
        ADD_FAILURE() << built.err;
        return {};
    }
    // The program opens 'g.dat' by a relative name, so it must run in the directory where the
    // caller created that file.
    auto run = tvkrmd::test::run_program({dir.file("q")}, {.stdin_text = {}, .env = {}, .unset_env = {}, .cwd = dir.path});
    std::map<std::string, std::string> out;
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits the output but keeps empty lines: a blank answer prints as one, and dropping it would
    // shift every later answer to the wrong keyword.
    while (at < run.out.size()) {
        size_t nl = run.out.find('\n', at);
        lines.push_back(run.out.substr(at, nl - at));
        at = nl == std::string::npos ? run.out.size() : nl + 1;
    }
    // One line of logicals and numbers, then one for each shared keyword. Fewer means the program
    // stopped early; the empty map tells the caller so.
    if (lines.size() < shared + 1) {
        ADD_FAILURE() << run.out << run.err;
        return {};
    }
    char e, o, n;
    int num, nr;
    if (std::sscanf(lines[0].c_str(), "%c %c %c %d %d", &e, &o, &n, &num, &nr) != 5) return {};
    // L1 prints T or F, the same letters inquire() uses.
    out["EXIST"] = e;
    out["OPENED"] = o;
    out["NAMED"] = n;
    out["NUMBER"] = std::to_string(num);
    out["NEXTREC"] = std::to_string(nr);
    for (size_t i = 0; i < shared; ++i) out[kTextKeywords[i]] = lines[i + 1];
    return out;
}

TEST(InquireGfortran, AnswersBothDefineTheSameWay) {
    if (const char *why = tvkrmd::test::gfortran_unavailable()) GTEST_SKIP() << why;
    // Both members describe the same OPEN, once as Fortran source and once as keywords for this
    // library, and must be changed together.
    struct Case {
        const char *name;
        std::string gfortran_open;
        std::vector<std::pair<int32_t, std::string>> open;
    };
    const Case cases[] = {
        {"formatted sequential", ", pad='yes'", {{kw::kPad, "YES"}}},
        {"formatted append, quote", ", position='append', delim='quote', blank='zero', pad='yes'",
         {{kw::kPosition, "APPEND"}, {kw::kDelim, "QUOTE"}, {kw::kBlank, "ZERO"}, {kw::kPad, "YES"}}},
        {"unformatted direct", ", access='direct', form='unformatted', recl=8",
         {{kw::kAccess, "DIRECT"}, {kw::kForm, "UNFORMATTED"}, {kw::kRecl, "2"}}},
        {"read-only rewind", ", action='read', position='rewind', pad='yes'",
         {{kw::kAction, "READ"}, {kw::kPosition, "REWIND"}, {kw::kPad, "YES"}}},
        {"write-only unformatted", ", action='write', form='unformatted'",
         {{kw::kAction, "WRITE"}, {kw::kForm, "UNFORMATTED"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The file must exist before either side opens it, as the read-only case cannot create it.
        write_file(dir.file("g.dat"), "");
        auto theirs = gfortran_answers(dir, c.gfortran_open);
        ASSERT_FALSE(theirs.empty()) << "the gfortran program did not run";
        Keywords k;
        for (const auto &[code, value] : c.open) {
            if (code == kw::kRecl)
                k.number(code, std::atoi(value.c_str()));
            else
                k.text(code, value);
        }
        ASSERT_EQ(open_file(kUnit, dir.file("g.dat"), k), 0);
        Answers ours = inquire(kUnit);
        // The answers are already copied into text, so the unit can be closed before the
        // comparison and no mismatch leaves it open.
        close_unit(kUnit);
        // Goes through gfortran's answers, so RECORDTYPE and NAME, which its program does not ask
        // for, are not compared.
        for (const auto &[key, v] : theirs) {
            // Differences by design: PAD answers whether records are padded,
            // which outside the standard-conforming mode they are not; BLANK
            // of an unformatted unit is "UNKNOWN" outside that mode.
            if (key == "PAD" || (key == "BLANK" && theirs["FORM"] != "FORMATTED")) continue;
            EXPECT_EQ(ours[key], v) << key;
        }
    }
}

}  // namespace
}  // namespace position_test
