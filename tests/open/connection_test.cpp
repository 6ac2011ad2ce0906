// Successful connections: the attributes OPEN derives, scratch files, the
// shared file record, a second OPEN of the same file, positioning at OPEN
// and the conversion settings.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "open_support.hpp"
#include "tvkrmd/control_word.h"

namespace open_test {
namespace {

using tvkrmd::test::ChildResult;
using tvkrmd::test::read_file;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

// Each row opens the same file afresh on unit 31 with one keyword set and compares the unit block
// with the expected attributes. A new default in OPEN therefore needs its row changed here.
TEST(OpenAttributes, DefaultsByFormAccessAndKeywords) {
    struct Expect {
        uint8_t rec_type;
        uint8_t carriage;
        // The record length in bytes, including what the record format adds. Default unformatted
        // sequential gives 510 words * 4 + 8 bytes of length fields = 2048, and the VARIABLE row
        // gives 5 * 4 + 8 = 28.
        uint32_t recl_bytes;
        // The length in the unit RECL was given in. RECL 10 in words and in bytes both leave 10
        // here, while recl_bytes becomes 40 and 10.
        uint32_t define_recl;
        // The rows fix these kinds: 2 formatted direct, 3 formatted sequential on disk, 5 binary,
        // 6 unformatted direct, 11 unformatted sequential. The console and device tests below
        // expect 1 for a terminal unit.
        uint32_t file_kind;
        uint32_t blocksize;
        // Without RECL this is 80, or 85 with FORTRAN carriage control and 79 in compatibility
        // mode. In the rows that give RECL it equals recl_bytes, for example 28 for VARIABLE with
        // RECL 5.
        uint16_t output_width;
    };
    struct Case {
        const char *name;
        uint32_t ctl;
        // A plain function pointer, so the lambdas in the table cannot capture anything; the file
        // name, which depends on the temporary directory, is added in the loop instead.
        void (*keywords)(Keywords &);
        Expect e;
    };
    // Formatted sequential rows start from 132 characters and differ by what is added: 134 for
    // LIST, 133 for NONE and 139 for FORTRAN. BLOCKSIZE 1000 comes back as 1024; the other rows
    // outside compatibility mode keep 8192.
    const Case cases[] = {
        {"formatted sequential", 0, [](Keywords &) {}, {rtl::kRecStreamLf, rtl::kCarriageList, 134, 132, 3, 8192, 80}},
        {"unformatted sequential", 0, [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED"); },
         {rtl::kRecVariableDefault, rtl::kCarriageNone, 2048, 510, 11, 8192, 80}},
        {"unformatted direct, RECL in words", 0,
         [](Keywords &k) { k.text(kw::kAccess, "DIRECT").number(kw::kRecl, 10); },
         {rtl::kRecFixed, rtl::kCarriageNone, 40, 10, 6, 8192, 40}},
        {"unformatted direct, RECL in bytes", 0,
         [](Keywords &k) { k.text(kw::kAccess, "DIRECT").number(kw::kReclBytes, 10); },
         {rtl::kRecFixed, rtl::kCarriageNone, 10, 10, 6, 8192, 10}},
        {"formatted direct", 0,
         [](Keywords &k) { k.text(kw::kAccess, "DIRECT").text(kw::kForm, "FORMATTED").number(kw::kRecl, 20); },
         {rtl::kRecFixed, rtl::kCarriageNone, 20, 20, 2, 8192, 20}},
        {"binary", 0, [](Keywords &k) { k.text(kw::kForm, "BINARY"); },
         {rtl::kRecStream, rtl::kCarriageNone, 1024, 65536, 5, 8192, 80}},
        {"FORTRAN carriage control", 0, [](Keywords &k) { k.text(kw::kCarriageControl, "FORTRAN"); },
         {rtl::kRecStreamLf, rtl::kCarriageFortran, 139, 132, 3, 8192, 85}},
        {"carriage NONE gives STREAM", 0, [](Keywords &k) { k.text(kw::kCarriageControl, "NONE"); },
         {rtl::kRecStream, rtl::kCarriageNone, 133, 132, 3, 8192, 80}},
        {"VARIABLE, unformatted, RECL", 0,
         [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED").text(kw::kRecordType, "VARIABLE").number(kw::kRecl, 5); },
         {rtl::kRecVariableDefault, rtl::kCarriageNone, 28, 5, 11, 8192, 28}},
        {"BLOCKSIZE rounded up", 0, [](Keywords &k) { k.number(kw::kBlocksize, 1000); },
         {rtl::kRecStreamLf, rtl::kCarriageList, 134, 132, 3, 1024, 80}},
        {"compatibility mode", TVKRMD_CTL_COMPAT, [](Keywords &k) { k.status("UNKNOWN"); },
         {rtl::kRecStreamLf, rtl::kCarriageList, 1025, 1024, 3, 1024, 79}},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keywords k;
        k.file(dir.file("attr.dat"));
        c.keywords(k);
        // With the IOSTAT bit a refused OPEN comes back as an error number that the test can
        // compare, with 0 for success.
        ASSERT_EQ(open_unit(31, TVKRMD_CTL_IOSTAT | c.ctl, k), 0);
        rtl::Lub *lub = unit_block(31);
        EXPECT_EQ(lub->flags1 & f1::kConnected, f1::kConnected);
        EXPECT_EQ(lub->rec_type, c.e.rec_type);
        EXPECT_EQ(lub->carriage, c.e.carriage);
        EXPECT_EQ(lub->recl_bytes, c.e.recl_bytes);
        EXPECT_EQ(lub->define_recl, c.e.define_recl);
        EXPECT_EQ(lub->file_kind, c.e.file_kind);
        EXPECT_EQ(lub->blocksize, c.e.blocksize);
        EXPECT_EQ(lub->output_width, c.e.output_width);
        // The buffer may be larger than one record, but the span from rec_buf to rec_end must be
        // exactly one record long.
        EXPECT_GE(lub->buf_size, lub->recl_bytes);
        EXPECT_EQ(lub->rec_end - lub->rec_buf, ptrdiff_t(lub->recl_bytes));
        EXPECT_EQ(lub->flags1 & f1::kSeekable, f1::kSeekable);
        // Code -1 stands for a name that is no device, which is what an ordinary disk file gets.
        EXPECT_EQ(lub->device_code, -1);
        EXPECT_EQ(lub->rec_number, 1);
        // Formatted units hold a shared file record and unformatted ones hold none, so the pointer
        // must be set exactly when the formatted flag is.
        EXPECT_EQ(lub->console != nullptr, (lub->flags1 & f1::kFormatted) != 0);
        EXPECT_EQ(unit_name(31), dir.file("attr.dat"));
        // The unit must be dropped before the next row. Otherwise the next OPEN would find the
        // same file already connected and change just BLANK, DELIM and PAD, leaving the old record
        // type and lengths in place.
        drop_unit(31);
    }
}

TEST(OpenAttributes, FlagsOfActionShareAndBlank) {
    TempDir dir;
    struct Case {
        const char *name;
        void (*keywords)(Keywords &);
        uint32_t ctl;
        // The bits in flags1_set and flags2_set must be on and those in flags1_clear off; other
        // bits of those words are not checked. flags3_set is different: the low four bits must
        // equal it exactly, so DENYWR must give 8 and not 8 plus the default 1.
        uint32_t flags1_set, flags1_clear, flags2_set, flags3_set;
    };
    const Case cases[] = {
        {"READ", [](Keywords &k) { k.text(kw::kAction, "READ"); }, 0, f1::kReadOnly, 0, 0, 1},
        {"READONLY", [](Keywords &k) { k.number(kw::kReadonly, 1).status("OLD"); }, 0, f1::kReadOnly, 0, 1u << 22, 1},
        {"WRITE", [](Keywords &k) { k.text(kw::kAction, "WRITE"); }, 0, 0, f1::kReadOnly, f2::kActionWrite, 1},
        {"SHARED", [](Keywords &k) { k.number(kw::kShared, 1); }, 0, 1u << 2, 0, 0, 1},
        {"DENYWR drops SHARED", [](Keywords &k) { k.number(kw::kShared, 1).text(kw::kShare, "DENYWR"); }, 0, 0, 1u << 2, 0,
         1u << 3},
        {"BLANK default is NULL", [](Keywords &) {}, 0, f1::kBlankNull, 0, 0, 1},
        {"BLANK default with ctl bit 7 is ZERO", [](Keywords &) {}, TVKRMD_CTL_BLANK_ZERO, f1::kConnectCtl7,
         f1::kBlankNull, 0, 1},
        {"BLANK=NULL", [](Keywords &k) { k.text(kw::kBlank, "NULL"); }, TVKRMD_CTL_BLANK_ZERO, f1::kBlankNull, 0, 0, 1},
        {"DISPOSE=DELETE", [](Keywords &k) { k.text(kw::kDispose, "DELETE"); }, 0, 1u << 5, 0, 0, 1},
        {"ACCESS=APPEND", [](Keywords &k) { k.text(kw::kAccess, "APPEND"); }, 0, (1u << 10) | (1u << 11),
         f1::kTruncateAfterWrite, 0, 1},
    };
    // The file has to exist before the loop, because the READONLY row opens it with STATUS=OLD.
    write_file(dir.file("flags.dat"), "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keywords k;
        k.file(dir.file("flags.dat"));
        c.keywords(k);
        ASSERT_EQ(open_unit(32, TVKRMD_CTL_IOSTAT | c.ctl, k), 0);
        rtl::Lub *lub = unit_block(32);
        EXPECT_EQ(lub->flags1 & c.flags1_set, c.flags1_set);
        EXPECT_EQ(lub->flags1 & c.flags1_clear, 0u);
        EXPECT_EQ(lub->flags2 & c.flags2_set, c.flags2_set);
        EXPECT_EQ(lub->flags3 & 0xFu, c.flags3_set);
        drop_unit(32);
    }
}

TEST(OpenScratch, ExistsWhileOpenAndGoesWithItsHandle) {
    TempDir dir;
    Keywords k;
    k.status("SCRATCH").text(kw::kDefaultFile, dir.path);
    ASSERT_EQ(open_unit(33, TVKRMD_CTL_IOSTAT, k), 0);
    // The name is copied while the unit is connected, since it is needed after the drop to check
    // that the file has gone.
    const std::string name = unit_name(33);
    // rfind with start position 0 can match only at the beginning, so this tests that the name
    // starts with the directory followed by FOR.
    EXPECT_EQ(name.rfind(tvkrmd::test::in_dir(dir.path, "FOR"), 0), 0u) << name;
    EXPECT_TRUE(exists(name));
    rtl::Lub *lub = unit_block(33);
    // Bit 4 of flags1 marks the connection as scratch.
    EXPECT_NE(lub->flags1 & (1u << 4), 0u);
    // A second scratch unit gets a name of its own.
    Keywords k2;
    k2.status("SCRATCH").text(kw::kDefaultFile, dir.path);
    ASSERT_EQ(open_unit(34, TVKRMD_CTL_IOSTAT, k2), 0);
    EXPECT_NE(unit_name(34), name);
    // Closing the handle removes the file: it is delete-on-close.
    drop_unit(33);
    drop_unit(34);
    EXPECT_FALSE(exists(name));
    // An empty directory also proves that the second unit's file went, although its name was not
    // kept.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// The OPEN runs in a child process so that the changed temporary directory variables do not reach
// the other tests. The child prints its findings and the parent compares the text.
TEST(OpenScratch, DefaultsToTheTemporaryDirectory) {
    TempDir dir;
    ChildResult r = run_in_child(
        [&] {
            Keywords k;
            k.status("SCRATCH");
            int32_t v = open_unit(35, TVKRMD_CTL_IOSTAT, k);
            std::string name = unit_name(35);
            std::printf("%d %d %d", v, name.rfind(tvkrmd::test::in_dir(dir.path, "FOR"), 0) == 0, exists(name));
            drop_unit(35);
            std::printf(" %d", exists(name));
        },
        [&] {
            tvkrmd::test::ChildOptions o;
            // TMPDIR on POSIX; TMP and TEMP are what Windows reads.
            o.env = {{"TMPDIR", dir.path}, {"TMP", dir.path}, {"TEMP", dir.path}};
            return o;
        }());
    // In order: OPEN returned 0, the name starts with FOR in the given directory, the file existed
    // while open, and it was gone after the drop.
    EXPECT_EQ(r.out, "0 1 1 0");
}

// Four units are opened on two files to show what decides sharing: units 41 and 142 name one file
// and are formatted, 43 names another file, and 44 names the first file but is unformatted.
TEST(SharedFileRecord, FormattedUnitsOnOneFileShareIt) {
    TempDir dir;
    Keywords a, b, c, u;
    a.file(dir.file("shared.dat")).number(kw::kShared, 1);
    b.file(dir.file("shared.dat")).number(kw::kShared, 1);
    c.file(dir.file("other.dat"));
    u.file(dir.file("shared.dat")).number(kw::kShared, 1).text(kw::kForm, "UNFORMATTED");
    ASSERT_EQ(open_unit(41, TVKRMD_CTL_IOSTAT, a), 0);
    ASSERT_EQ(open_unit(142, TVKRMD_CTL_IOSTAT, b), 0);
    ASSERT_EQ(open_unit(43, TVKRMD_CTL_IOSTAT, c), 0);
    ASSERT_EQ(open_unit(44, TVKRMD_CTL_IOSTAT, u), 0);
    rtl::SharedFile *record = unit_block(41)->console;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(unit_block(142)->console, record);
    // Units 41 and 142 hold one reference each. Unit 44 is open on the same file but adds none, so
    // the count is 2 and not 3.
    EXPECT_EQ(record->ref_count, 2);
    EXPECT_EQ(std::string(record->key), dir.file("shared.dat"));
    EXPECT_NE(unit_block(43)->console, record);
    EXPECT_EQ(unit_block(44)->console, nullptr) << "unformatted units have no shared file record";
    drop_unit(41);
    // The record may still be read here because unit 142 holds it. After the next drop the pointer
    // must not be used again, since the record goes with its last unit.
    EXPECT_EQ(record->ref_count, 1);
    drop_unit(142);
    // The record went with its last unit: a new connection starts afresh.
    Keywords again;
    again.file(dir.file("shared.dat")).number(kw::kShared, 1);
    ASSERT_EQ(open_unit(41, TVKRMD_CTL_IOSTAT, again), 0);
    EXPECT_EQ(unit_block(41)->console->ref_count, 1);
    for (int32_t unit : {41, 43, 44}) drop_unit(unit);
}

// Each thread has a unit of its own, so what they compete for is the record of the one path: a
// thread may drop the last reference just as another looks the record up. Six threads of 150
// rounds make 900 connections.
TEST(SharedFileRecord, ThreadsConnectingToOneFileShareOneRecord) {
    TempDir dir;
    const std::string path = dir.file("threads.dat");
    constexpr int kThreads = 6;
    constexpr int kRounds = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const int32_t unit = 200 + t;  // units of the hashed part of the table
            for (int i = 0; i < kRounds; ++i) {
                Keywords k;
                k.file(path).number(kw::kShared, 1);
                // The threads add failures to an atomic counter, and the main thread checks the
                // total once after joining them.
                if (open_unit(unit, TVKRMD_CTL_IOSTAT, k) != 0) ++failures;
                rtl::SharedFile *record = unit_block(unit)->console;
                if (record == nullptr) ++failures;
                drop_unit(unit);
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    Keywords last;
    last.file(path).number(kw::kShared, 1);
    // Unit 206 is the first number above those of the threads, 200 to 205. A reference leaked in
    // any round would show as a count above 1.
    ASSERT_EQ(open_unit(206, TVKRMD_CTL_IOSTAT, last), 0);
    EXPECT_EQ(unit_block(206)->console->ref_count, 1) << "every other reference was dropped";
    drop_unit(206);
}

TEST(SharedFileRecord, HashAndConsoleKey) {
    // The bucket of a key: its first and last four bytes, little-endian.
    EXPECT_EQ(rtl::for__console_hash("", 0), 0);
    EXPECT_EQ(rtl::for__console_hash("A", 1), 65 % 521);
    // Four bytes are both the first and the last four. The expected value is the plain word, so it
    // must not be combined with itself, which would give 0.
    EXPECT_EQ(rtl::for__console_hash("ABCD", 4), int(0x44434241u % 521));
    // Longer keys combine the two words by exclusive or: 0x44434241 ^ 0x48474645 = 0x0C040404, and
    // that modulo 521 is bucket 276.
    uint32_t h = 0x44434241u ^ 0x48474645u;
    EXPECT_EQ(rtl::for__console_hash("ABCDEFGH", 8), int(h % 521));
    // A value with the sign bit set is taken as negative.
    int32_t negative = int32_t(0x000000FFu | 0xFF000000u);
    // The C++ remainder takes the sign of the dividend: 0xFF0000FF is -16776961, its remainder is
    // -240, and the bucket is 240. Unsigned arithmetic would give 398 instead. The key holds zero
    // bytes, which is why its length is passed separately.
    EXPECT_EQ(rtl::for__console_hash("\xFF\x00\x00\xFF", 4), (-(negative % 521)));
    // Keys over 16 bytes skip up to 8 leading bytes.
    EXPECT_EQ(rtl::for__console_hash("12345678ABCDEFGHIJKLMNOP", 24), rtl::for__console_hash("ABCDEFGHIJKLMNOP", 16));
    // Lengths 0 to 39 cross each boundary of the hash: under four bytes, first and last words
    // overlapping, and over 16 bytes where leading bytes are skipped. The bucket must stay within
    // 0 to 520 for each.
    for (int n = 0; n < 40; ++n) {
        std::string key(size_t(n), 'z');
        int b = rtl::for__console_hash(key.data(), uint32_t(key.size()));
        EXPECT_GE(b, 0);
        EXPECT_LT(b, 521);
    }
    // Every name of the console shares the record of CONOUT$.
    Keywords con, out;
    con.file("con");
    out.file("CONOUT$");
    ASSERT_EQ(open_unit(45, TVKRMD_CTL_IOSTAT, con), 0);
    ASSERT_EQ(open_unit(46, TVKRMD_CTL_IOSTAT, out), 0);
    EXPECT_EQ(unit_block(45)->console, unit_block(46)->console);
    EXPECT_EQ(std::string(unit_block(45)->console->key), "CONOUT$");
    // The console is reached through the standard output handle of the process rather than through
    // a newly opened file.
    EXPECT_EQ(unit_block(45)->os_handle, pf::get_std_handle(pf::StdStream::Output));
    drop_unit(45);
    drop_unit(46);
}

// A second OPEN that resolves to the file already connected updates the existing block in place.
// The test sets keywords that must take effect beside others that must be ignored without an
// error.
TEST(Reopen, SameFileChangesOnlyBlankDelimAndPad) {
    TempDir dir;
    // Locals are destroyed in reverse order, so the guard goes before the directory. Keep it
    // declared after dir.
    UnitGuard guard{51};
    Keywords first;
    first.file(dir.file("same.dat")).text(kw::kBlank, "ZERO").text(kw::kPad, "YES");
    ASSERT_EQ(open_unit(51, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_STANDARD, first), 0);
    rtl::Lub *lub = unit_block(51);
    // These are copies because the re-OPEN works on the same block; reading them through lub
    // afterwards would compare the values with themselves.
    const uint32_t recl = lub->recl_bytes;
    const uint32_t kind = lub->file_kind;
    const int32_t handle = lub->os_handle;
    EXPECT_EQ(lub->flags1 & f1::kBlankNull, 0u);
    EXPECT_NE(lub->flags2 & f2::kPadRecords, 0u);

    // The same file by another spelling of its name.
    Keywords second;
    // The extra "/./" makes the two names differ as text, so a plain string comparison would take
    // this for another file and end the connection.
    second.file(dir.path + "/./same.dat")
        .text(kw::kBlank, "NULL")
        .text(kw::kDelim, "QUOTE")
        .text(kw::kPad, "NO")
        .number(kw::kRecl, 999)
        .text(kw::kForm, "UNFORMATTED")
        .text(kw::kCarriageControl, "FORTRAN");
    ASSERT_EQ(open_unit(51, TVKRMD_CTL_IOSTAT, second), 0);
    EXPECT_EQ(unit_block(51), lub);
    EXPECT_NE(lub->flags1 & f1::kBlankNull, 0u);
    EXPECT_EQ(lub->delim_char, '"');
    EXPECT_EQ(lub->flags2 & f2::kPadRecords, 0u);
    // RECL=999, FORM and CARRIAGECONTROL from the second OPEN must leave no trace: length, kind,
    // handle and carriage stay those of the first.
    EXPECT_EQ(lub->recl_bytes, recl);
    EXPECT_EQ(lub->file_kind, kind);
    EXPECT_EQ(lub->os_handle, handle);
    EXPECT_EQ(lub->carriage, rtl::kCarriageList);

    Keywords bad;
    // BLANK is given here as the number 7 instead of a keyword text, and the re-OPEN is refused
    // with 48.
    bad.file(dir.file("same.dat")).number(kw::kBlank, 7);
    EXPECT_EQ(open_unit(51, TVKRMD_CTL_IOSTAT, bad), 48);
    EXPECT_NE(lub->flags1 & f1::kConnected, 0u) << "a refused re-OPEN keeps the connection";
}

TEST(Reopen, ConsoleNamesAreTheSameDevice) {
    UnitGuard guard{6, 47};
    Keywords first, again, con, conout;
    // No FILE= is given, and unit 6 is connected to the console by default.
    ASSERT_EQ(open_unit(6, TVKRMD_CTL_IOSTAT, first), 0);
    rtl::Lub *lub = unit_block(6);
    EXPECT_EQ(unit_name(6), "CONOUT$");
    EXPECT_EQ(lub->device_code, 1);
    EXPECT_EQ(lub->file_kind, 1u) << "a formatted sequential unit on the console is a terminal unit";
    // This OPEN also names no file, so it must be taken as a re-OPEN of the current connection and
    // not as a new one.
    again.text(kw::kBlank, "NULL");
    ASSERT_EQ(open_unit(6, TVKRMD_CTL_IOSTAT, again), 0);
    EXPECT_EQ(unit_block(6), lub);
    EXPECT_NE(lub->flags1 & f1::kConnected, 0u);
    EXPECT_EQ(unit_name(6), "CONOUT$") << "the connection is kept";
    // CON and CONOUT$ name the same device.
    con.file("con");
    ASSERT_EQ(open_unit(47, TVKRMD_CTL_IOSTAT, con), 0);
    conout.file("CONOUT$").text(kw::kDelim, "QUOTE");
    ASSERT_EQ(open_unit(47, TVKRMD_CTL_IOSTAT, conout), 0);
    // The name of the first OPEN stays, although the second said CONOUT$. Together with the
    // changed delimiter on the next line this shows a re-OPEN rather than a new connection.
    EXPECT_EQ(unit_name(47), "con");
    EXPECT_EQ(unit_block(47)->delim_char, '"');
}

// In compatibility mode a different FORM on the connected file is refused with 560, whereas the
// SameFile test above has it ignored. The unit stays usable afterwards: the next OPEN with the
// same form succeeds and sets the delimiter.
TEST(Reopen, CompatModeRefusesAnotherFormOnTheSameFile) {
    TempDir dir;
    UnitGuard guard{52};
    Keywords first;
    first.file(dir.file("c.dat")).status("UNKNOWN");
    ASSERT_EQ(open_unit(52, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_COMPAT, first), 0);
    Keywords other_form;
    other_form.file(dir.file("c.dat")).text(kw::kForm, "UNFORMATTED");
    EXPECT_EQ(open_unit(52, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_COMPAT, other_form), 560);
    Keywords same_form;
    same_form.file(dir.file("c.dat")).text(kw::kDelim, "APOSTROPHE");
    EXPECT_EQ(open_unit(52, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_COMPAT, same_form), 0);
    EXPECT_EQ(unit_block(52)->delim_char, '\'');
    Keywords focus;
    focus.file(dir.file("c.dat")).number(kw::kIofocus, 0);
    // IOFOCUS on a re-OPEN of this file is refused with 562, here without the compatibility bit in
    // the control word.
    EXPECT_EQ(open_unit(52, TVKRMD_CTL_IOSTAT, focus), 562);
}

TEST(Reopen, AnotherFileEndsTheOldConnection) {
    TempDir dir;
    UnitGuard guard{58, 59};
    // The watcher on unit 59 keeps a second reference to the first file's record, so old_record
    // can still be read after unit 58 has moved to another file.
    Keywords first, watcher;
    first.file(dir.file("first.dat")).number(kw::kShared, 1);
    watcher.file(dir.file("first.dat")).number(kw::kShared, 1);
    ASSERT_EQ(open_unit(58, TVKRMD_CTL_IOSTAT, first), 0);
    ASSERT_EQ(open_unit(59, TVKRMD_CTL_IOSTAT, watcher), 0);
    rtl::SharedFile *old_record = unit_block(58)->console;
    EXPECT_EQ(old_record->ref_count, 2);

    Keywords second;
    second.file(dir.file("second.dat")).text(kw::kForm, "UNFORMATTED");
    ASSERT_EQ(open_unit(58, TVKRMD_CTL_IOSTAT, second), 0);
    // The block is fetched again because the old connection has ended; a pointer taken before the
    // OPEN should not be relied on.
    rtl::Lub *lub = unit_block(58);
    EXPECT_EQ(lub->unit_number, 58);
    EXPECT_EQ(unit_name(58), dir.file("second.dat"));
    EXPECT_NE(lub->flags1 & f1::kUnformatted, 0u);
    EXPECT_EQ(lub->console, nullptr);
    EXPECT_EQ(old_record->ref_count, 1) << "the old file's shared record lost its unit";
    EXPECT_TRUE(exists(dir.file("second.dat")));

    // A scratch re-OPEN leaves only the scratch file of the new connection.
    Keywords scratch;
    scratch.status("SCRATCH").text(kw::kDefaultFile, dir.path);
    ASSERT_EQ(open_unit(58, TVKRMD_CTL_IOSTAT, scratch), 0);
    int files = 0;
    // The comparison with 0 yields 1 for names that start with FOR, so the sum counts scratch
    // files. first.dat and second.dat do not match, because the test is case-sensitive.
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) files += e.path().filename().string().rfind("FOR", 0) == 0;
    EXPECT_EQ(files, 1);
}

// Bytes of a little-endian VARIABLE record.
std::string variable_record(const std::string &data) {
    std::string len(4, '\0');
    uint32_t n = uint32_t(data.size());
    for (int i = 0; i < 4; ++i) len[size_t(i)] = char((n >> (8 * i)) & 0xFF);
    // The length stands before and after the data, which lets a reader step back from the end of
    // the file. "abc" becomes 03 00 00 00, the three letters, then 03 00 00 00: 11 bytes.
    return len + data + len;
}

TEST(OpenPosition, AppendStepsBackOverAnEndfileRecord) {
    struct Case {
        const char *name;
        std::string bytes;
        void (*keywords)(Keywords &);
        int64_t expected;  // file position after OPEN
    };
    const std::string rec = variable_record("abc");
    // An endfile record holds the single byte 0x04 or 0x1A. With the 11-byte first record, such a
    // last record puts the position at 11, while "q" leaves it at 11 + 9 = 20 and the two bytes
    // 0x04 q at 11 + 10 = 21.
    const Case cases[] = {
        {"VARIABLE, 0x04 record", rec + variable_record("\x04"),
         [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED"); }, int64_t(rec.size())},
        {"VARIABLE, 0x1A record from ENDFILE", rec + variable_record("\x1A"),
         [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED"); }, int64_t(rec.size())},
        {"VARIABLE, ordinary last record", rec + variable_record("q"),
         [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED"); }, int64_t(rec.size() + 9)},
        {"VARIABLE, two-byte record", rec + variable_record("\x04q"),
         [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED"); }, int64_t(rec.size() + 10)},
        {"STREAM_LF, 0x1A line", "one\r\n\x1A\r\n", [](Keywords &) {}, 5},
        {"STREAM_LF, 0x04 line without CR", "one\r\n\x04\n", [](Keywords &) {}, 5},
        {"STREAM_LF, ordinary last line", "one\r\ntwo\r\n", [](Keywords &) {}, 10},
        {"STREAM_LF, file shorter than the record", "\n", [](Keywords &) {}, 1},
        {"FIXED, formatted", "ABCD\x1A   ",
         [](Keywords &k) { k.text(kw::kRecordType, "FIXED").number(kw::kRecl, 4).text(kw::kForm, "FORMATTED"); }, 4},
        {"FIXED, formatted, pad mismatch", "ABCD\x1A  x",
         [](Keywords &k) { k.text(kw::kRecordType, "FIXED").number(kw::kRecl, 4).text(kw::kForm, "FORMATTED"); }, 8},
        {"SEGMENTED", std::string("\x05\x00\x03\x00xyz\x00", 8) + std::string("\x01\x00\x1A\x00", 4),
         [](Keywords &k) { k.text(kw::kForm, "UNFORMATTED").text(kw::kRecordType, "SEGMENTED"); }, 8},
        {"STREAM with LIST", "ab\x04\n",
         [](Keywords &k) { k.text(kw::kRecordType, "STREAM").text(kw::kCarriageControl, "LIST"); }, 2},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written again for each row, since each record format needs its own bytes.
        write_file(dir.file("pos.dat"), c.bytes);
        Keywords k;
        k.file(dir.file("pos.dat")).text(kw::kPosition, "APPEND");
        c.keywords(k);
        ASSERT_EQ(open_unit(53, TVKRMD_CTL_IOSTAT, k), 0);
        // For FIXED records of 4 bytes, 0x1A must be followed by blanks: "ABCD" with a
        // blank-padded second record gives 4, but an "x" in the padding makes it data and gives 8.
        // A file shorter than an endfile record, such as one lone line feed, stays at its end.
        EXPECT_EQ(file_pointer(53), c.expected);
        rtl::Lub *lub = unit_block(53);
        // The position kept in the unit block must agree with the real one of the handle, also
        // after stepping back.
        EXPECT_EQ(lub->file_position, c.expected);
        // After positioning at the end the record number is this marker instead of the 1 of an
        // ordinary OPEN. The cast avoids comparing a negative number with an unsigned constant.
        EXPECT_EQ(uint32_t(lub->rec_number), 0x80000000u);
        EXPECT_EQ(lub->flags2 & f2::kRecordInProgress, 0u);
        drop_unit(53);
        // Stepping back moves the position and nothing else; the endfile record is still in the
        // file after the unit is dropped.
        EXPECT_EQ(read_file(dir.file("pos.dat")), c.bytes) << "OPEN does not change the file";
    }
}

TEST(OpenPosition, ReplaceRewindAsisAndAccessAppend) {
    TempDir dir;
    const std::string path = dir.file("p.dat");
    struct Case {
        const char *name;
        void (*keywords)(Keywords &);
        int64_t position;
        std::string after;
        bool asis;  // flags2 bit 19: the position is "as is"
    };
    const Case cases[] = {
        {"REPLACE empties the file", [](Keywords &k) { k.status("REPLACE"); }, 0, "", true},
        {"REPLACE with POSITION=APPEND", [](Keywords &k) { k.status("REPLACE").text(kw::kPosition, "APPEND"); }, 0, "",
         false},
        {"ASIS at the start", [](Keywords &k) { k.text(kw::kPosition, "ASIS"); }, 0, "old\r\n", true},
        {"no POSITION is ASIS", [](Keywords &) {}, 0, "old\r\n", true},
        {"REWIND", [](Keywords &k) { k.text(kw::kPosition, "REWIND"); }, 0, "old\r\n", false},
        {"ACCESS=APPEND at the end", [](Keywords &k) { k.text(kw::kAccess, "APPEND"); }, 5, "old\r\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The content is restored for each row because the REPLACE rows empty the file. Its five
        // bytes are also the expected position for ACCESS=APPEND.
        write_file(path, "old\r\n");
        Keywords k;
        k.file(path);
        c.keywords(k);
        ASSERT_EQ(open_unit(54, TVKRMD_CTL_IOSTAT, k), 0);
        EXPECT_EQ(file_pointer(54), c.position);
        EXPECT_EQ(read_file(path), c.after);
        // The bit is set when the position was left as it is, by ASIS or by giving no POSITION,
        // which includes plain REPLACE. An explicit REWIND or APPEND clears it.
        EXPECT_EQ((unit_block(54)->flags2 & f2::kRecordInProgress) != 0, c.asis);
        drop_unit(54);
    }
}

// Three sources can choose the conversion, and the strongest one present wins outright. NATIVE
// counts as a choice too: it clears the flags and the code instead of falling through to the
// weaker source.
TEST(OpenConvert, EnvironmentOverCodeOverControlWord) {
    TempDir dir;
    struct Case {
        const char *name;
        const char *env;  // FORT_CONVERT55, nullptr: unset
        const char *convert;
        uint32_t ctl;
        int32_t result;
        uint32_t flags;  // flags2 bits 0-1
        uint8_t code;
    };
    const Case cases[] = {
        {"control word only", nullptr, nullptr, (3u << TVKRMD_CTL_CONVERT_SHIFT), 0, 1, 3},
        {"control word big-endian", nullptr, nullptr, TVKRMD_CTL_BIG_ENDIAN, 0, 3, 0},
        {"CONVERT= over the control word", nullptr, "ZEPD", TVKRMD_CTL_BIG_ENDIAN, 0, 1, 2},
        {"CONVERT=IBM", nullptr, "IBM", 0, 0, 3, 3},
        {"CONVERT=NATIVE clears", nullptr, "NATIVE", (4u << TVKRMD_CTL_CONVERT_SHIFT), 0, 0, 0},
        {"environment over CONVERT=", "BIG_ENDIAN", "ZEPD", 0, 0, 3, 0},
        {"environment, lower case", "cray", nullptr, 0, 0, 3, 4},
        {"environment NATIVE", "NATIVE", "IBM", 0, 0, 0, 0},
        {"environment value unknown", "XYZ", nullptr, 0, 46, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The variable carries the unit number in its name, so it affects unit 55 alone. It must
        // be set before the OPEN that reads it.
        pf::set_environment_variable("FORT_CONVERT55", c.env);
        Keywords k;
        k.file(dir.file("conv.dat")).text(kw::kForm, "UNFORMATTED");
        if (c.convert != nullptr) k.text(kw::kConvert, c.convert);
        EXPECT_EQ(open_unit(55, TVKRMD_CTL_IOSTAT | c.ctl, k), c.result);
        rtl::Lub *lub = unit_block(55);
        if (c.result == 0) {
            EXPECT_EQ(lub->flags2 & 3u, c.flags);
            EXPECT_EQ(lub->convert, c.code);
        } else {
            // An unknown value in the environment refuses the OPEN with 46, and the unit must not
            // be left half connected.
            EXPECT_EQ(lub->flags1 & f1::kConnected, 0u);
        }
        drop_unit(55);
    }
    // The last row leaves an unknown value in the environment of this process, which would make a
    // later OPEN of unit 55 fail with 46.
    pf::set_environment_variable("FORT_CONVERT55", nullptr);
}

#ifndef _WIN32
TEST(OpenReadOnlyFallback, UnwritableFileConnectsReadOnly) {
    // A root user may go on because the child gives up its privileges. Another user who can write
    // to "/" is skipped, since permission bits may not hold for it.
    if (geteuid() != 0 && access("/", W_OK) == 0) GTEST_SKIP() << "needs a user that cannot write the file";
    TempDir dir;
    const std::string path = dir.file("locked.dat");
    write_file(path, "data\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // The directory is opened to everyone so that the unprivileged id in the child can reach the
    // file, whose own bits allow reading alone.
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    ChildResult r = run_in_child([&] {
        // Without privileges the permission bits hold.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
        struct Case {
            const char *action;
            bool compat;
        };
        const Case cases[] = {{nullptr, false}, {"READWRITE", false}, {"READWRITE", true}, {"WRITE", false}};
        for (const Case &c : cases) {
            Keywords k;
            k.file(path);
            if (c.action) k.text(kw::kAction, c.action);
            int32_t v = open_unit(56, TVKRMD_CTL_IOSTAT | (c.compat ? uint32_t{TVKRMD_CTL_COMPAT} : 0u), k);
            rtl::Lub *lub = unit_block(56);
            // Each row prints the result, the read-only flag of flags1, and bit 22 of flags2,
            // which READONLY= also sets. A fall-back gives 0:1:1; the refusals give 600 in
            // compatibility mode and 9 for WRITE, with both flags clear.
            std::printf("%d:%d:%d ", v, (lub->flags1 & f1::kReadOnly) != 0, (lub->flags2 & (1u << 22)) != 0);
            drop_unit(56);
        }
    });
    EXPECT_EQ(r.exit_code, 0);
    // No ACTION and READWRITE fall back to reading; compatibility mode
    // forbids the fall-back for READWRITE; WRITE never falls back.
    EXPECT_EQ(r.out, "0:1:1 0:1:1 600:0:0 9:0:0 ");
}
#else
TEST(OpenReadOnlyFallback, UnwritableFileConnectsReadOnly) {
    GTEST_SKIP() << "needs POSIX user ids (setuid) to drop privileges";
}
#endif

struct UserOpenCall {
    std::string name;
    uint32_t access, share, disposition, attributes;
    int32_t unit, length;
    int calls = 0;
};
// A global, because user_open is passed as a bare function address and has no other way to hand
// its arguments to the test.
UserOpenCall g_user_open;

// Takes the place of the runtime's own file creation: it gets the arguments OPEN collected, mostly
// by pointer, and returns the handle the unit will use.
int32_t user_open(const char *name, uint32_t *access, uint32_t *share, uint32_t *zero1, uint32_t *disposition,
                  uint32_t *attributes, uint32_t *zero2, int32_t *unit, int32_t length) {
    // The whole record is replaced, so the call count is carried over by hand as the old value
    // plus one. Recording comes before the check below, so the arguments can be inspected even
    // when the call returns -1.
    g_user_open = {name, *access, *share, *disposition, *attributes, *unit, length, g_user_open.calls + 1};
    if (*zero1 != 0 || *zero2 != 0) return -1;
    return pf::create_file(name, *access, *share, *disposition, *attributes);
}

TEST(OpenUseropen, CalledWithTheCollectedArguments) {
    TempDir dir;
    UnitGuard guard{48};
    // Clears the count and arguments, so that exactly one call can be checked when the tests are
    // repeated in one process.
    g_user_open = {};
    Keywords k;
    k.file(dir.file("user.dat")).status("NEW").ref(kw::kUseropen, 9, reinterpret_cast<const void *>(&user_open));
    ASSERT_EQ(open_unit(48, TVKRMD_CTL_IOSTAT, k), 0);
    EXPECT_EQ(g_user_open.calls, 1);
    EXPECT_EQ(g_user_open.name, dir.file("user.dat"));
    EXPECT_EQ(g_user_open.length, int32_t(dir.file("user.dat").size()));
    EXPECT_EQ(g_user_open.access, pf::kGenericRead | pf::kGenericWrite);
    EXPECT_EQ(g_user_open.share, pf::kShareRead);
    // STATUS=NEW arrives as create-new, and the lines above show the defaults without ACTION and
    // SHARE: read and write access, shared for reading.
    EXPECT_EQ(g_user_open.disposition, pf::kCreateNew);
    EXPECT_EQ(g_user_open.attributes, pf::kAttributeNormal);
    EXPECT_EQ(g_user_open.unit, 48);
    // Bit 17 of flags1 records that the file was opened by a user routine.
    EXPECT_NE(unit_block(48)->flags1 & (1u << 17), 0u);
    EXPECT_TRUE(exists(dir.file("user.dat")));
}

// The function returns the device code and may cut the extension off in the caller's buffer. Names
// with code -1 are no devices and stay untouched: "prn.txt" becomes "prn" with -2, while
// "lpt1.txt" is an ordinary file name although "LPT1" is a device.
TEST(OpenDevices, NamesOfDevices) {
    struct Case {
        const char *name;
        int32_t code;
        const char *after;
    };
    const Case cases[] = {
        {"prn.txt", -2, "prn"},   {"lpt1.txt", -1, "lpt1.txt"}, {"LPT1", -2, "LPT1"},
        {"con", 1, "con"},        {"Con.dat", 1, "Con"},        {"conout$", 1, "conout$"},
        {"CONIN$.x", -1, "CONIN$.x"}, {"nul.", -3, "nul"},      {"user", -6, "user"},
        {"err", 2, "err"},        {"err.log", -1, "err.log"},   {"com2", -2, "com2"},
        {"line", -4, "line"},     {"aux.c", -4, "aux"},         {"data", -1, "data"},
        {"/dev/nul", -1, "/dev/nul"}, {"coms", -1, "coms"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        // The name is copied because the function writes into its argument, and the literals in
        // the table must not be modified.
        std::snprintf(buffer, sizeof buffer, "%s", c.name);
        EXPECT_EQ(rtl::for__device_code(buffer), c.code);
        EXPECT_STREQ(buffer, c.after);
    }
}

TEST(OpenDevices, NulIsOpenedByNameAndIsNoDisk) {
    UnitGuard guard{57};
    Keywords k;
    k.file("nul.txt");
    ASSERT_EQ(open_unit(57, TVKRMD_CTL_IOSTAT, k), 0);
    rtl::Lub *lub = unit_block(57);
    EXPECT_EQ(lub->device_code, -3);
    EXPECT_EQ(unit_name(57), "nul");
    // Unlike the console, which uses a standard handle, this device gets a handle of its own,
    // opened under the shortened name "nul".
    EXPECT_FALSE(pf::is_std_handle(lub->os_handle));
    EXPECT_EQ(lub->flags1 & f1::kSeekable, 0u);
    EXPECT_EQ(lub->file_kind, 1u) << "a formatted sequential unit on a device is a terminal unit";
    EXPECT_EQ(lub->carriage, rtl::kCarriageList);
}

}  // namespace
}  // namespace open_test
