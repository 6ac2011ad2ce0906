// Unformatted direct access: records by number, the record-number checks,
// the associated variable, REWRITE, and BINARY units whose data goes on
// into the following records.
#include "unformatted/unf_support.hpp"

namespace unf_test {
namespace {

using Direct = UnfFixture;

// Drives direct-access units through OPEN, WRITE, READ, REWRITE and CLOSE on scratch files,
// checking the status of each call and in places the bytes left on disk. direct() returns a
// callable that adds the access and record-length keywords to an OPEN; for UNFORMATTED the length
// counts four-byte words, so 2 means 8-byte records. A CallBuilder gathers the items of one
// statement, so each transfer starts a new one.
auto direct(int32_t recl_words) {
    return [recl_words](Keywords &k) { k.text(kw::kAccess, "DIRECT").number(kw::kRecl, recl_words); };
}

TEST_F(Direct, RecordsArePaddedToTheirLengthAndReadByNumber) {
    const int32_t u = unit(20);
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", direct(2)), 0);
    int32_t a = 0x11223344;
    // Record 2 is written while the file is still empty, so the file must grow past a record 1
    // that does not exist yet. The item's 4 bytes fill half the record and zeros fill the rest.
    CallBuilder w;
    w.ref(kI4, &a);
    ASSERT_EQ(write_dir(u, w, 2), 0);
    CallBuilder w1;
    w1.chars("12345678");
    ASSERT_EQ(write_dir(u, w1, 1), 0);
    // Nine characters do not fit in 8 bytes: the write gives 66 and adds nothing, as the 16 bytes
    // compared at the end show.
    CallBuilder over;
    over.chars("123456789");
    EXPECT_EQ(write_dir(u, over, 3), 66);
    char back[8] = {};
    CallBuilder r;
    r.chars(back, 8);
    ASSERT_EQ(read_dir(u, r, 1), 0);
    EXPECT_EQ(std::string(back, 8), "12345678");
    CallBuilder r2;
    r2.chars(back, 9);
    EXPECT_EQ(read_dir(u, r2, 2), 67);
    CallBuilder r3;
    r3.chars(back, 1);
    EXPECT_EQ(read_dir(u, r3, 9), 36);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), "12345678" + bytes({0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));
}

TEST_F(Direct, RecordNumbersOutsideTheRangeAre25) {
    const int32_t u = unit(20);
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED",
                        [](Keywords &k) { k.text(kw::kAccess, "DIRECT").number(kw::kRecl, 1).number(kw::kMaxrec, 10); }),
              0);
    for (int32_t rec : {0, -1, 11}) {
        SCOPED_TRACE(rec);
        CallBuilder w;
        w.chars("a");
        EXPECT_EQ(write_dir(u, w, rec), 25);
        CallBuilder r;
        char c;
        r.chars(&c, 1);
        EXPECT_EQ(read_dir(u, r, rec), 25);
    }
    // With MAXREC 10 the last valid number is 10 itself; 11 was refused above.
    CallBuilder ok;
    ok.chars("a");
    EXPECT_EQ(write_dir(u, ok, 10), 0);
}

TEST_F(Direct, TheAssociatedVariableHoldsTheNextRecordInItsWidth) {
    const int32_t u = unit(20);
    int16_t next2 = 0;
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED",
                        [&](Keywords &k) {
                            k.text(kw::kAccess, "DIRECT").number(kw::kRecl, 1).ref(kw::kAssocVar, kI2, &next2);
                        }),
              0);
    for (int32_t rec = 1; rec <= 3; ++rec) {
        CallBuilder w;
        w.ref(kI4, &rec);
        ASSERT_EQ(write_dir(u, w, rec), 0);
    }
    EXPECT_EQ(next2, 4);
    // The variable follows the last transfer, not the highest record written: reading record 2
    // takes it from 4 back to 3.
    int32_t v = 0;
    CallBuilder r;
    r.ref(kI4, &v);
    ASSERT_EQ(read_dir(u, r, 2), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(next2, 3);

    // REWRITE replaces the record just read.
    int32_t replaced = 77;
    // for_rewrite is given no record number and works on the record just read, so the read of
    // record 2 has to come first.
    CallBuilder rw;
    rw.ref(kI4, &replaced).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_rewrite(sb, u, TVKRMD_CTL_IOSTAT, rw.d(), rw.a()), 0);
    CallBuilder r2;
    r2.ref(kI4, &v);
    ASSERT_EQ(read_dir(u, r2, 2), 0);
    EXPECT_EQ(v, 77);
}

TEST_F(Direct, RewriteRefusesUnitsItCannotRewrite) {
    const int32_t seq = unit(21), fmt = unit(22);
    ASSERT_EQ(open_file(seq, path("s.dat")), 0);
    ASSERT_EQ(open_file(fmt, path("f.dat"), "FORMATTED", direct(1)), 0);
    struct Case {
        int32_t unit;
        int32_t iostat;
    };
    for (const Case c : {Case{seq, 31}, Case{fmt, 31}, Case{23, 53}}) {
        SCOPED_TRACE(c.unit);
        int32_t v = 1;
        CallBuilder rw;
        rw.ref(kI4, &v).end();
        uintptr_t sb[3] = {0, 0, 0};
        EXPECT_EQ(for_rewrite(sb, c.unit, TVKRMD_CTL_IOSTAT, rw.d(), rw.a()), c.iostat);
    }
    // Unit 23 did not come from unit(), so the test drops it itself.
    open_test::drop_unit(23);
}

TEST_F(Direct, BinaryUnitsContinueIntoTheFollowingRecords) {
    const int32_t u = unit(20);
    ASSERT_EQ(open_file(u, path(), "BINARY", [](Keywords &k) { k.text(kw::kAccess, "DIRECT").number(kw::kRecl, 4); }), 0);
    // RECL counts bytes for BINARY: ten characters fill records 1 and 2 and half of record 3, and
    // two zeros complete that one to make 12 bytes.
    CallBuilder w;
    w.chars("abcdefghij");
    ASSERT_EQ(write_dir(u, w, 1), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), "abcdefghij" + bytes({0, 0}));
    ASSERT_EQ(open_file(u, path(), "BINARY", [](Keywords &k) { k.text(kw::kAccess, "DIRECT").number(kw::kRecl, 4); }), 0);
    char back[6] = {};
    CallBuilder r;
    r.chars(back, 6);
    ASSERT_EQ(read_dir(u, r, 2), 0);
    EXPECT_EQ(std::string(back, 6), "efghij");
}

}  // namespace
}  // namespace unf_test
