// WRITE and READ of short lists of plain items, the statements programs
// repeat most: every item class they may hold, records that fill the
// write-behind block and the read buffer across their ends, the lengths a
// record may and may not take, the ends of a file and of a record, and
// units shared by threads. The bytes of the file are checked exactly.
#include <cstring>
#include <thread>

#include "unformatted/unf_support.hpp"

namespace unf_test {
namespace {

using ShortLists = UnfFixture;

std::string raw(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// Frames data the way a default unit stores it, with the byte count as a little-endian word before
// and after. "abc" becomes 3, 0, 0, 0, a, b, c, 3, 0, 0, 0, which is 11 bytes, and an empty string
// becomes eight zero bytes.
std::string record(const std::string &data) { return le32(uint32_t(data.size())) + data + le32(uint32_t(data.size())); }

// Record i of the file the tests below write: each item class once.
struct Items {
    // The fields carry 4 + 24 + 5 + 6 + 2 = 41 bytes of data, 49 with the two length words. The
    // struct itself is larger because of alignment padding, so its memory must not be compared or
    // written as one block.
    int32_t n;
    double x[3];
    char name[5];
    char words[6];  // three CHARACTER*2
    int16_t small;
};

// Depends on i alone, so the read loop can rebuild the expected record without keeping what was
// written. From i = 10923 on, i * 3 no longer fits 16 bits and wraps, for example 47997 to -17539
// at i = 15999; both sides wrap alike.
Items items_of(int i) {
    Items v{};
    v.n = i;
    v.x[0] = i * 0.5;
    v.x[1] = -i;
    v.x[2] = 1e300 / (i + 1);
    std::memcpy(v.name, "abcde", 5);
    v.name[0] = char('a' + i % 26);
    std::memcpy(v.words, "xxyyzz", 6);
    v.small = int16_t(i * 3);
    return v;
}

// Lists the fields for either direction. Only a WRITE may pass small by value, since a READ needs
// an address to store into. The list points into v, so v must outlive the statement.
void build(CallBuilder &b, Items &v, bool with_value) {
    b.ref(kI4, &v.n).array(kR8, v.x, 24).chars(v.name, 5).char_array(v.words, 6, 2);
    if (with_value)
        b.value(kI2, v.small);
    else
        b.ref(kI2, &v.small);
}

// The field order has to match build(), and joining field by field leaves the struct's padding
// out.
std::string bytes_of(const Items &v) {
    return raw(&v.n, 4) + raw(v.x, 24) + raw(v.name, 5) + raw(v.words, 6) + raw(&v.small, 2);
}

TEST_F(ShortLists, EveryItemClassGoesOutAsOneRecordAcrossTheWriteBehindBlock) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    // 49-byte records: the write-behind block ends inside records more
    // than once.
    constexpr int kRecords = 16000;
    // Grows to 16000 * 49 = 784000 bytes and is compared with the whole file, so a byte lost or
    // repeated at a block end shows up.
    std::string expected;
    for (int i = 0; i < kRecords; ++i) {
        Items v = items_of(i);
        CallBuilder b;
        build(b, v, true);
        ASSERT_EQ(write_seq(u, b), 0) << i;
        expected += record(bytes_of(v));
    }
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), expected);

    ASSERT_EQ(open_file(u, path()), 0);
    for (int i = 0; i < kRecords; ++i) {
        // Zeroed for every record, so an item the READ leaves unfilled cannot pass with the
        // previous record's value.
        Items v{};
        CallBuilder b;
        build(b, v, false);
        ASSERT_EQ(read_seq(u, b), 0) << i;
        ASSERT_EQ(bytes_of(v), bytes_of(items_of(i))) << i;
    }
    CallBuilder b;
    // With all records consumed, even an empty item list meets the end of the file, reported as
    // -1.
    EXPECT_EQ(read_seq(u, b), -1);
}

TEST_F(ShortLists, ARecordUpToTheDefaultLengthAndBeyondIt) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    // The default record length of an unformatted unit is 2048 bytes, its
    // two length words included.
    const std::string fits(2040, 'f'), beyond(2041, 'b');
    ASSERT_EQ(write_bytes(u, "a"), 0);
    ASSERT_EQ(write_bytes(u, fits), 0);
    ASSERT_EQ(write_bytes(u, beyond), 0);
    ASSERT_EQ(write_bytes(u, "z"), 0);
    // An empty string puts no item in the list, yet the statement still writes a record: two zero
    // length words with nothing between.
    ASSERT_EQ(write_bytes(u, ""), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), record("a") + record(fits) + record(beyond) + record("z") + record(""));

    ASSERT_EQ(open_file(u, path()), 0);
    std::string got(2041, '\0');
    CallBuilder r1;
    r1.chars(got.data(), 1);
    ASSERT_EQ(read_seq(u, r1), 0);
    EXPECT_EQ(got[0], 'a');
    CallBuilder r2;
    r2.chars(got.data(), 2040);
    ASSERT_EQ(read_seq(u, r2), 0);
    EXPECT_EQ(got.substr(0, 2040), fits);
    CallBuilder r3;
    r3.chars(got.data(), 2041);
    ASSERT_EQ(read_seq(u, r3), 0);
    EXPECT_EQ(got, beyond);
    // Fewer items than the record holds: the rest of it is skipped.
    CallBuilder r4;
    ASSERT_EQ(read_seq(u, r4), 0);
    char one = 0;
    CallBuilder r5;
    r5.chars(&one, 1);
    // The record after "z" is the empty one, which has no byte for this item, hence 67 and not the
    // end of the file.
    EXPECT_EQ(read_seq(u, r5), 67);
    CallBuilder r6;
    // The failed READ has still consumed the empty record, so this one finds the end.
    EXPECT_EQ(read_seq(u, r6), -1);
}

TEST_F(ShortLists, WithRecordLengthGivenALongerListIs66AndTheFileKeepsTheRecordsBefore) {
    const int32_t u = unit(10);
    // RECL=2 admits 8 data bytes and refuses 9, so it counts four-byte units, and the length words
    // are not charged against it.
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.number(kw::kRecl, 2); }), 0);
    ASSERT_EQ(write_bytes(u, "12345678"), 0);
    EXPECT_EQ(write_bytes(u, "123456789"), 66);
    ASSERT_EQ(write_bytes(u, "abc"), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), record("12345678") + record("abc"));
}

TEST_F(ShortLists, ARecordShorterThanTheItemsIs67AndTheNextRecordFollows) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    int64_t a = 1, b8 = 2;
    // Writes three 8-byte records holding 1, 2 and 1.
    for (int64_t *p : {&a, &b8, &a}) {
        CallBuilder w;
        w.ref(kI8, p);
        ASSERT_EQ(write_seq(u, w), 0);
    }
    ASSERT_EQ(close_unit(u), 0);
    ASSERT_EQ(open_file(u, path()), 0);
    int64_t v = 0, extra = 0;
    CallBuilder r1;
    r1.ref(kI8, &v);
    ASSERT_EQ(read_seq(u, r1), 0);
    EXPECT_EQ(v, 1);
    CallBuilder r2;
    // Asks for 16 bytes from a record of 8. The first item is filled with 2 before the second runs
    // out of data.
    r2.ref(kI8, &v).ref(kI8, &extra);
    EXPECT_EQ(read_seq(u, r2), 67);
    EXPECT_EQ(v, 2);
    CallBuilder r3;
    r3.ref(kI8, &v);
    ASSERT_EQ(read_seq(u, r3), 0);
    // The value is that of the third record, so the failed READ left the unit at a record
    // boundary.
    EXPECT_EQ(v, 1);
}

TEST_F(ShortLists, AControlZRecordEndsTheFileAfterRecordsReadFromTheBuffer) {
    write_file(path(), record("ab") + record("\x1a") + record("cd"));
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    char two[2] = {};
    CallBuilder r1;
    r1.chars(two, 2);
    ASSERT_EQ(read_seq(u, r1), 0);
    EXPECT_EQ(raw(two, 2), "ab");
    char one = 0;
    CallBuilder r2;
    r2.chars(&one, 1);
    // The record holding the single byte 0x1a counts as the end of the file, although "cd" follows
    // it.
    EXPECT_EQ(read_seq(u, r2), -1);
}

TEST_F(ShortLists, ADamagedTrailerIsAnErrorAlsoAfterRecordsReadFromTheBuffer) {
    // The second record's leading word says 2 and its trailing word 3, while the first record is
    // intact and must still read normally.
    write_file(path(), record("ab") + le32(2) + "cd" + le32(3));
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    char two[2] = {};
    CallBuilder r1;
    r1.chars(two, 2);
    ASSERT_EQ(read_seq(u, r1), 0);
    CallBuilder r2;
    r2.chars(two, 2);
    EXPECT_EQ(read_seq(u, r2), 39);
}

TEST_F(ShortLists, AWriteAfterAReadReplacesTheRestOfTheFile) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    for (const char *s : {"one", "two", "six"}) ASSERT_EQ(write_bytes(u, s), 0);
    ASSERT_EQ(close_unit(u), 0);
    ASSERT_EQ(open_file(u, path()), 0);
    char three[3] = {};
    CallBuilder r1;
    r1.chars(three, 3);
    ASSERT_EQ(read_seq(u, r1), 0);
    // The unit stands after "one", so "ten" takes the place of "two", and "six" must not survive
    // behind the new records.
    ASSERT_EQ(write_bytes(u, "ten"), 0);
    ASSERT_EQ(write_bytes(u, "eleven"), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), record("one") + record("ten") + record("eleven"));
}

TEST_F(ShortLists, BigEndianUnitsFrameAndConvertTheSameLists) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); }), 0);
    // Four different bytes make the order visible: the file must hold 1, 2, 3, 4 whatever the
    // host's own order.
    int32_t n = 0x01020304;
    for (int i = 0; i < 2; ++i) {
        CallBuilder b;
        b.ref(kI4, &n).chars("xy");
        ASSERT_EQ(write_seq(u, b), 0);
    }
    ASSERT_EQ(close_unit(u), 0);
    // The length is 4 + 2 = 6. Length words and the integer are big-endian, while the characters
    // keep their order.
    const std::string one = be32(6) + bytes({1, 2, 3, 4}) + "xy" + be32(6);
    EXPECT_EQ(read_file(path()), one + one);
    // The conversion has to be named again on this OPEN: taken as little-endian, the leading word
    // 6 would read as 100663296.
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); }), 0);
    for (int i = 0; i < 2; ++i) {
        int32_t m = 0;
        char xy[2] = {};
        CallBuilder r;
        r.ref(kI4, &m).chars(xy, 2);
        ASSERT_EQ(read_seq(u, r), 0);
        EXPECT_EQ(m, n);
        EXPECT_EQ(raw(xy, 2), "xy");
    }
}

TEST_F(ShortLists, ThreadsSharingAUnitWriteWholeRecords) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    constexpr int kEach = 3000;
    auto writer = [u](int64_t tag) {
        for (int i = 0; i < kEach; ++i) {
            // The third value is the product of the other two, so a record mixed from both threads
            // fails the check on reading.
            int64_t v[3] = {tag, i, tag * i};
            CallBuilder b;
            b.array(kI8, v, 24);
            uintptr_t sb[3] = {0, 0, 0};
            b.end();
            // A unit another thread holds for a moment is waited for.
            ASSERT_EQ(for_write_seq(sb, u, 0, b.d(), b.a()), 0);
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    first.join();
    second.join();
    ASSERT_EQ(close_unit(u), 0);
    ASSERT_EQ(open_file(u, path()), 0);
    // Indexed by tag, so slot 0 stays unused. Each slot holds the next i expected from that
    // thread.
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 2 * kEach; ++i) {
        int64_t v[3] = {};
        CallBuilder r;
        r.array(kI8, v, 24);
        ASSERT_EQ(read_seq(u, r), 0) << i;
        // Must come before the next check, which uses v[0] as an index into seen.
        ASSERT_TRUE(v[0] == 1 || v[0] == 2) << i;
        // The threads may interleave in any way, but each one's own records must appear in the
        // order it wrote them.
        ASSERT_EQ(v[1], seen[v[0]]) << i;
        ASSERT_EQ(v[2], v[0] * v[1]) << i;
        ++seen[v[0]];
    }
    CallBuilder r;
    // Nothing may follow the 2 * 3000 records.
    EXPECT_EQ(read_seq(u, r), -1);
}

}  // namespace
}  // namespace unf_test
