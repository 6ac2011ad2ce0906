// Unformatted sequential records on disk: the VARIABLE, SEGMENTED and
// blocked layouts byte by byte, the conversions of CONVERT=, long records,
// and damaged files, which must be errors with their numbers.
#include <cstring>

#include "unformatted/unf_support.hpp"

namespace unf_test {
namespace {

using Records = UnfFixture;

// Each record is a length word, the data and the same length word again. The first holds 4 bytes
// of integer and 3 of text, so both words say 7, and the expected string is 15 + 8 = 23 bytes
// long.
TEST_F(Records, VariableRecordsAreFramedByTheirLengthTwice) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    // Four different bytes make the byte order visible: 0x01020304 has to reach the file as 4, 3,
    // 2, 1.
    int32_t n = 0x01020304;
    CallBuilder b;
    b.ref(kI4, &n).chars("abc");
    ASSERT_EQ(write_seq(u, b), 0);
    // A WRITE without data still makes a record: two zero length words with nothing between them.
    ASSERT_EQ(write_bytes(u, ""), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), le32(7) + bytes({4, 3, 2, 1}) + "abc" + le32(7) + le32(0) + le32(0));
}

// Each number is reversed as a unit of its own size while character data keeps its order. The
// length word is 4 + 4 + 2 = 10, and 1.0f is 0x3F800000, so its bytes start with 0x3F, 0x80.
TEST_F(Records, BigEndianConvertsIntegersRealsAndLengthWords) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); }), 0);
    int32_t one = 1;
    float x = 1.0f;
    CallBuilder b;
    b.ref(kI4, &one).ref(kR4, &x).chars("ab");
    ASSERT_EQ(write_seq(u, b), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), be32(10) + bytes({0, 0, 0, 1, 0x3F, 0x80, 0, 0}) + "ab" + be32(10));

    // The expected bytes hold no mark of the conversion, so the reading OPEN has to name the same
    // CONVERT= again.
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); }), 0);
    int32_t back = 0;
    float y = 0;
    char text[2] = {};
    CallBuilder r;
    r.ref(kI4, &back).ref(kR4, &y).chars(text, 2);
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(std::string(text, 2), "ab");
}

// Each foreign format: the bytes of 1.0 (REAL*8 and REAL*4), the byte
// order of INTEGER*2, and a round trip through the file.
struct ForeignCase {
    // The CONVERT= value, which also names the case's file.
    const char *convert;
    // The bytes a REAL*8 1.0 must have on disk. ZEPD and ZEPG differ in this column only.
    std::string real8_one;
    // The bytes a REAL*4 1.0 must have on disk. The CRAY row expects the same bytes as
    // LITTLE_ENDIAN here, although its INTEGER*2 is big-endian, so the types of one format cannot
    // share one swap rule.
    std::string real4_one;
    std::string int2;  // of 0x0102
};

TEST_F(Records, ForeignFormatsWriteTheirBytesAndReadBack) {
    const ForeignCase cases[] = {
        {"IBM", bytes({0x41, 0x10, 0, 0, 0, 0, 0, 0}), bytes({0x41, 0x10, 0, 0}), bytes({1, 2})},
        {"ZEPD", bytes({0x80, 0x40, 0, 0, 0, 0, 0, 0}), bytes({0x80, 0x40, 0, 0}), bytes({2, 1})},
        {"ZEPG", bytes({0x10, 0x40, 0, 0, 0, 0, 0, 0}), bytes({0x80, 0x40, 0, 0}), bytes({2, 1})},
        {"CRAY", bytes({0x40, 0x01, 0x80, 0, 0, 0, 0, 0}), bytes({0, 0, 0x80, 0x3F}), bytes({1, 2})},
        {"LITTLE_ENDIAN", bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), bytes({0, 0, 0x80, 0x3F}), bytes({2, 1})},
    };
    for (const ForeignCase &c : cases) {
        SCOPED_TRACE(c.convert);
        const std::string file = path(std::string(c.convert) + ".dat");
        const int32_t u = unit(11);
        // The same keyword function serves both OPENs, so the bytes are read back under the
        // conversion that wrote them.
        auto convert = [&](Keywords &k) { k.text(kw::kConvert, c.convert); };
        ASSERT_EQ(open_file(u, file, "UNFORMATTED", convert), 0);
        double d = 1.0;
        float f = 1.0f;
        // The two bytes differ, so a swapped and an unswapped INTEGER*2 cannot look alike.
        int16_t i2 = 0x0102;
        CallBuilder b;
        b.ref(kR8, &d).ref(kR4, &f).ref(kI2, &i2).chars("Zz");
        ASSERT_EQ(write_seq(u, b), 0);
        ASSERT_EQ(close_unit(u), 0);
        const std::string body = c.real8_one + c.real4_one + c.int2 + "Zz";
        const std::string on_disk = read_file(file);
        // The items take 8 + 4 + 2 + 2 = 16 bytes and the two length words 8 more, 24 in all. The
        // comparison below starts at byte 4 and covers the items only; the byte order of the
        // length words is not checked here.
        ASSERT_EQ(on_disk.size(), body.size() + 8);
        EXPECT_EQ(on_disk.substr(4, body.size()), body);

        ASSERT_EQ(open_file(u, file, "UNFORMATTED", convert), 0);
        double d2 = 0;
        float f2 = 0;
        int16_t j2 = 0;
        char z[2] = {};
        CallBuilder r;
        r.ref(kR8, &d2).ref(kR4, &f2).ref(kI2, &j2).chars(z, 2);
        ASSERT_EQ(read_seq(u, r), 0);
        EXPECT_EQ(d2, 1.0);
        EXPECT_EQ(f2, 1.0f);
        EXPECT_EQ(j2, 0x0102);
        EXPECT_EQ(std::string(z, 2), "Zz");
        ASSERT_EQ(close_unit(u), 0);
    }
}

// A complex value has to be swapped as two 4-byte parts: one 8-byte swap would put the imaginary
// part first. The section must be gathered from its scattered elements on writing and spread over
// them again on reading.
TEST_F(Records, ComplexAndSectionsConvertPartByPart) {
    const int32_t u = unit(10);
    auto big = [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); };
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", big), 0);
    float c[2] = {1.0f, -2.0f};
    int32_t m[6] = {1, 2, 3, 4, 5, 6};  // the section m(1:5:2)
    CallBuilder b;
    // The section takes three elements that lie 8 bytes apart, that is m[0], m[2] and m[4]. With
    // the 8 bytes of the complex value the record holds 8 + 3 * 4 = 20 bytes.
    b.ref(kC8, c).section(kI4, m, {{1, 3, 8}});
    ASSERT_EQ(write_seq(u, b), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), be32(20) + bytes({0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 5}) +
                                     be32(20));
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", big), 0);
    float c2[2] = {};
    int32_t m2[6] = {};
    CallBuilder r;
    r.ref(kC8, c2).section(kI4, m2, {{1, 3, 8}});
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(c2[0], 1.0f);
    EXPECT_EQ(c2[1], -2.0f);
    EXPECT_EQ(m2[0], 1);
    EXPECT_EQ(m2[2], 3);
    EXPECT_EQ(m2[4], 5);
    // An element between those of the section must keep its old value; a READ that stored the
    // elements side by side would put 3 here.
    EXPECT_EQ(m2[1], 0);
}

// The failed READ still uses up its record: after 12 bytes were asked of 8, the next READ starts
// at "next" and not in the leftovers of the first record.
TEST_F(Records, ReadingPastTheEndOfARecordIs67) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    ASSERT_EQ(write_bytes(u, "12345678"), 0);
    ASSERT_EQ(write_bytes(u, "next"), 0);
    ASSERT_EQ(close_unit(u), 0);
    ASSERT_EQ(open_file(u, path()), 0);
    char twelve[12] = {};
    CallBuilder r;
    r.chars(twelve, 12);
    EXPECT_EQ(read_seq(u, r), 67);
    char four[4] = {};
    CallBuilder r2;
    r2.chars(four, 4);
    ASSERT_EQ(read_seq(u, r2), 0);
    EXPECT_EQ(std::string(four, 4), "next");
    // A READ without items still moves on by one record, so after the last record it meets the end
    // of the file and gives -1.
    CallBuilder r3;
    EXPECT_EQ(read_seq(u, r3), -1);
}

// The contents must not depend on the way a record goes out: each case expects the same frame, and
// the record after it has to start right behind the suffix.
TEST_F(Records, DefaultLengthRecordsGrowOrGoOutInPieces) {
    // 100 000 bytes grow in memory; 3 MiB in one item goes out with its
    // final length; 3 MiB in two items has its prefix patched afterwards.
    struct Case {
        // Sizes in bytes of the record's one or two items; a second of 0 leaves that item out of
        // the list altogether.
        size_t first, second;
    };
    const Case cases[] = {{100000, 0}, {3u << 20, 0}, {3u << 20, 5}, {5, 3u << 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        const std::string file = path("long" + std::to_string(c.first) + "_" + std::to_string(c.second));
        const int32_t u = unit(12);
        std::vector<char> a(c.first), b2(c.second);
        // The two items get different patterns, so bytes that land in the wrong item are noticed.
        for (size_t i = 0; i < a.size(); ++i) a[i] = char(i * 7);
        for (size_t i = 0; i < b2.size(); ++i) b2[i] = char(i * 3 + 1);
        ASSERT_EQ(open_file(u, file), 0);
        CallBuilder w;
        w.array(kI1, a.data(), int32_t(a.size()));
        if (c.second) w.array(kI1, b2.data(), int32_t(b2.size()));
        ASSERT_EQ(write_seq(u, w), 0);
        // The short record shows where the unit stands after the long one. If patching the prefix
        // left the position near the front of the file, these bytes would land inside the long
        // record.
        ASSERT_EQ(write_bytes(u, "tail"), 0);
        ASSERT_EQ(close_unit(u), 0);
        const std::string disk = read_file(file);
        const uint32_t total = uint32_t(c.first + c.second);
        // 8 bytes frame the long record and 12 are the whole "tail" record (4 + 4 + 4), so the
        // first case gives 100000 + 20 = 100020 bytes.
        ASSERT_EQ(disk.size(), total + 8 + 12);
        EXPECT_EQ(disk.substr(0, 4), le32(total));
        EXPECT_EQ(disk.substr(4 + total, 4), le32(total));
        EXPECT_EQ(disk.substr(8 + total), le32(4) + "tail" + le32(4));

        ASSERT_EQ(open_file(u, file), 0);
        std::vector<char> a2(c.first, 0), b3(c.second, 0);
        CallBuilder r;
        r.array(kI1, a2.data(), int32_t(a2.size()));
        if (c.second) r.array(kI1, b3.data(), int32_t(b3.size()));
        ASSERT_EQ(read_seq(u, r), 0);
        EXPECT_TRUE(a2 == a);
        EXPECT_TRUE(b3 == b2);
        char tail[4] = {};
        CallBuilder t;
        t.chars(tail, 4);
        ASSERT_EQ(read_seq(u, t), 0);
        EXPECT_EQ(std::string(tail, 4), "tail");
        ASSERT_EQ(close_unit(u), 0);
    }
}

// The READ takes 24 of 320000 data bytes. The other 319976 and the suffix must be passed over, or
// the next READ would take data of the first record for a length word.
TEST_F(Records, PartOfALongRecordIsReadAndTheRestSkipped) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); }), 0);
    std::vector<double> v(40000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = double(i) + 0.5;
    CallBuilder w;
    // The size of an array item is given in bytes, not in elements: 40000 * 8 here, and 24 for the
    // three elements read below.
    w.array(kR8, v.data(), int32_t(v.size() * 8));
    ASSERT_EQ(write_seq(u, w), 0);
    ASSERT_EQ(write_bytes(u, "end!"), 0);
    ASSERT_EQ(close_unit(u), 0);
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); }), 0);
    double first[3] = {};
    CallBuilder r;
    r.array(kR8, first, 24);
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(first[2], 2.5);
    char end[4] = {};
    CallBuilder r2;
    r2.chars(end, 4);
    ASSERT_EQ(read_seq(u, r2), 0);
    EXPECT_EQ(std::string(end, 4), "end!");
}

// 2^28 elements of 8 bytes are 2^31 bytes, one more than a signed 32-bit length can hold. The
// WRITE must fail with 66, leave no piece of the record in the file and keep the unit usable.
TEST_F(Records, ARecordOverTwoGigabytesIsRefusedAndNothingOfItWritten) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    ASSERT_EQ(write_bytes(u, "kept"), 0);
    // The same REAL*8 2^28 times (stride 0): 2 GiB of data from 8 bytes.
    double x = 1.0;
    CallBuilder w;
    w.section(kR8, &x, {{1, 1 << 28, 0}});
    EXPECT_EQ(write_seq(u, w), 66);
    // A record already in pieces when an item takes it past the limit.
    std::vector<char> big(4u << 20, 'x');
    CallBuilder w2;
    // The first 4 MiB are acceptable by themselves and the second item breaks the limit, so what
    // has already gone out must be taken back.
    w2.array(kI1, big.data(), int32_t(big.size())).section(kR8, &x, {{1, 1 << 28, 0}});
    EXPECT_EQ(write_seq(u, w2), 66);
    ASSERT_EQ(write_bytes(u, "also"), 0);
    ASSERT_EQ(close_unit(u), 0);
    // Just two records of 12 bytes each: anything left of a refused record would show up before or
    // after "also".
    EXPECT_EQ(read_file(path()), le32(4) + "kept" + le32(4) + le32(4) + "also" + le32(4));
}

// In each case the four bytes asked for do exist behind the length word, so delivering them is not
// enough: the READ must also check the frame. With the sign bit case, ignoring the top bit would
// leave a perfectly matching length of 4.
TEST_F(Records, DamagedVariableFilesAreErrors) {
    struct Case {
        const char *what;
        std::string content;
    };
    const Case cases[] = {
        {"suffix disagrees", le32(4) + "abcd" + le32(5)},
        {"length beyond the file", le32(1000) + "abcd" + le32(1000)},
        {"long record beyond the file", le32(100000) + std::string(5000, 'a')},
        {"sign bit in the length", le32(0x80000004u) + "abcd" + le32(0x80000004u)},
        {"truncated trailer", le32(4) + "abcd" + "\x04"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path(), c.content);
        const int32_t u = unit(13);
        ASSERT_EQ(open_file(u, path()), 0);
        char four[4] = {};
        CallBuilder r;
        r.chars(four, 4);
        EXPECT_EQ(read_seq(u, r), 39);
        ASSERT_EQ(close_unit(u), 0);
    }
}

// SEGMENTED records: a RECL of 2 words gives segments of 8 data bytes.
TEST_F(Records, SegmentedRecordsSplitIntoSegmentsAndReadAcrossThem) {
    const int32_t u = unit(10);
    auto segmented = [](Keywords &k) { k.text(kw::kRecordType, "SEGMENTED").number(kw::kRecl, 2); };
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", segmented), 0);
    ASSERT_EQ(write_bytes(u, "abc"), 0);
    ASSERT_EQ(write_bytes(u, "0123456789AB"), 0);
    ASSERT_EQ(close_unit(u), 0);
    // A segment's length counts its 2 flag bytes: 3 data bytes give 5, and the odd length is
    // followed by a pad byte that is not counted. The flag word is 3 for a record in one segment.
    // The 12-byte record splits into 8 + 4, with lengths 10 and 6 and flags 1 for the first
    // segment and 2 for the last.
    EXPECT_EQ(read_file(path()), bytes({5, 0, 3, 0}) + "abc" + bytes({0}) + bytes({10, 0, 1, 0}) + "01234567" +
                                     bytes({6, 0, 2, 0}) + "89AB");
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", segmented), 0);
    char twelve[12] = {};
    CallBuilder r;
    r.chars(twelve, 12);
    EXPECT_EQ(read_seq(u, r), 67);  // the 3-byte record is one last segment
    CallBuilder r2;
    r2.chars(twelve, 12);
    // The error above left the unit behind the short record, so this READ begins at a first
    // segment and joins the two parts, leaving out the header between them.
    ASSERT_EQ(read_seq(u, r2), 0);
    EXPECT_EQ(std::string(twelve, 12), "0123456789AB");
    ASSERT_EQ(close_unit(u), 0);

    // A first segment that does not say so, and a record that ends in the
    // middle of its segments.
    for (const std::string &bad : {bytes({5, 0, 2, 0}) + "abc" + bytes({0}),
                                   bytes({5, 0, 1, 0}) + "abc" + bytes({0})}) {
        write_file(path(), bad);
        ASSERT_EQ(open_file(u, path(), "UNFORMATTED", segmented), 0);
        CallBuilder r3;
        r3.chars(twelve, 3);
        // The three bytes asked for are present in both files. In the second they even fill the
        // item, but flag 1 promises a further segment and the file ends instead.
        EXPECT_EQ(read_seq(u, r3), 35);
        ASSERT_EQ(close_unit(u), 0);
    }
}

// The RECL of 40000 words would allow 160000 data bytes a segment, but the length field has 16
// bits. At most 65535 fits, which leaves 65533 for data after the 2 flag bytes, so the 100000
// bytes need two segments.
TEST_F(Records, LongSegmentedRecordsKeepSegmentsWithinTheirLengthField) {
    const int32_t u = unit(10);
    auto segmented = [](Keywords &k) { k.text(kw::kRecordType, "SEGMENTED").number(kw::kRecl, 40000); };
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", segmented), 0);
    std::string data(100000, 'q');
    ASSERT_EQ(write_bytes(u, data), 0);
    ASSERT_EQ(close_unit(u), 0);
    const std::string disk = read_file(path());
    // 65533 + 34467 data bytes: lengths 65535 and 34469 (odd: a pad byte).
    EXPECT_EQ(disk.substr(0, 4), bytes({0xFF, 0xFF, 1, 0}));
    // The second header follows 2 length bytes, 65535 counted bytes and one pad byte, at offset
    // 65538. Its length 34469 is 0x86A5, stored low byte first.
    EXPECT_EQ(disk.substr(65538, 4), bytes({0xA5, 0x86, 2, 0}));
    EXPECT_EQ(disk.size(), size_t(65537 + 1 + 2 + 34469 + 1));
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", segmented), 0);
    std::string back(100000, ' ');
    CallBuilder r;
    r.chars(back.data(), int32_t(back.size()));
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(back, data);
}

// The blocked form (connection option WIDE_INTEGERS with FORM='UNFORMATTED').
TEST_F(Records, BlockedFormBytesAndReadBack) {
    const int32_t u = unit(10);
    // The form is chosen by a control flag of the OPEN, not by a keyword, so every OPEN of the
    // file has to pass it again.
    auto blocked = [&] { return open_file(u, path(), "UNFORMATTED", [](Keywords &) {}, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_WIDE_INTEGERS); };
    ASSERT_EQ(blocked(), 0);
    ASSERT_EQ(write_bytes(u, "ABCDEFGH"), 0);
    ASSERT_EQ(close_unit(u), 0);
    // The file starts with "K" and ends with 0x82. Between them the block's data stands between
    // two equal bytes that give its length, 8.
    EXPECT_EQ(read_file(path()), "K" + bytes({8}) + "ABCDEFGH" + bytes({8, 0x82}));

    std::string r300(300, 'x'), r128(128, 'y');
    // Writing from the start replaces the old contents: nothing of "ABCDEFGH" is in the bytes
    // expected below.
    ASSERT_EQ(blocked(), 0);
    ASSERT_EQ(write_bytes(u, ""), 0);
    ASSERT_EQ(write_bytes(u, r300), 0);
    ASSERT_EQ(write_bytes(u, r128), 0);
    ASSERT_EQ(close_unit(u), 0);
    // The empty record is a block of length 0. The 300 bytes split into 128 + 128 + 44, where 0x81
    // marks a full block with more of the record to follow and 44 the last one. A record of
    // exactly 128 bytes uses 0x80, a full block that ends its record.
    const std::string expect = "K" + bytes({0, 0}) + bytes({0x81}) + std::string(128, 'x') + bytes({0x81, 0x81}) +
                               std::string(128, 'x') + bytes({0x81, 44}) + std::string(44, 'x') + bytes({44}) +
                               bytes({0x80}) + r128 + bytes({0x80, 0x82});
    EXPECT_EQ(read_file(path()), expect);

    ASSERT_EQ(blocked(), 0);
    CallBuilder empty;
    // An empty list consumes the empty record; without this READ the next one would ask 300 bytes
    // of a record that has none.
    ASSERT_EQ(read_seq(u, empty), 0);
    std::string back(300, ' ');
    CallBuilder r;
    r.chars(back.data(), 300);
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(back, r300);
    char part[10] = {};
    CallBuilder r2;
    r2.chars(part, 10);
    ASSERT_EQ(read_seq(u, r2), 0);  // the rest of the 128 bytes is skipped
    CallBuilder r3;
    EXPECT_EQ(read_seq(u, r3), -1);
}

TEST_F(Records, BlockedFormLeadingByteIsPatchedInTheFileForLargeRecords) {
    const int32_t u = unit(10);
    auto blocked = [&] { return open_file(u, path(), "UNFORMATTED", [](Keywords &) {}, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_WIDE_INTEGERS); };
    ASSERT_EQ(blocked(), 0);
    std::string data(5000, '\0');
    // A period of 251 does not line up with the 128-byte blocks, so a block lost, repeated or out
    // of place changes the data read back.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
    ASSERT_EQ(write_bytes(u, data), 0);
    ASSERT_EQ(close_unit(u), 0);
    const std::string disk = read_file(path());
    // 39 full blocks, then a last block of 5000 - 39 * 128 = 8 bytes.
    ASSERT_EQ(disk.size(), size_t(1 + 39 * 130 + 10 + 1));
    // "K" and 39 blocks of 128 + 2 bytes come first, so offset 5071 holds the leading byte of the
    // last block. It must be the short length 8 and not the 0x81 of the blocks before it.
    EXPECT_EQ(uint8_t(disk[1 + 39 * 130]), 8);
    ASSERT_EQ(blocked(), 0);
    std::string back(5000, ' ');
    CallBuilder r;
    r.chars(back.data(), 5000);
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(back, data);
    CallBuilder r2;
    r2.chars(back.data(), 1);
    EXPECT_EQ(read_seq(u, r2), -1);
}

TEST_F(Records, DamagedBlockedFilesAreErrors) {
    struct Case {
        const char *what;
        std::string content;
        // The IOSTAT expected from the READ; the OPEN must succeed in every case.
        int32_t iostat;
    };
    // Each READ asks for three bytes, which decides what is tested. "trailer differs" holds only
    // two, yet must give 605 for the mismatch and not 620 for the shortage. In the end marker case
    // the first block has enough, and the error appears only when the rest of the record is looked
    // for.
    const Case cases[] = {
        {"no K", "X" + bytes({1}) + "a" + bytes({1}), 605},
        {"trailer differs", "K" + bytes({2}) + "ab" + bytes({3}), 605},
        {"impossible leading byte", "K" + bytes({0x90}) + "ab", 605},
        {"truncated block", "K" + bytes({8}) + "abc", 605},
        // "end of file encountered" (613) is an end-of-file condition: IOSTAT -1.
        {"end marker inside a record", "K" + bytes({0x81}) + std::string(128, 'a') + bytes({0x81, 0x82}), -1},
        {"asks for more than the record", "K" + bytes({2}) + "ab" + bytes({2, 0x82}), 620},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path(), c.content);
        const int32_t u = unit(14);
        // Even a file that does not begin with "K" opens with 0; the damage is reported by the
        // first READ.
        ASSERT_EQ(open_file(u, path(), "UNFORMATTED", [](Keywords &k) { k.status("OLD"); },
                            TVKRMD_CTL_IOSTAT | TVKRMD_CTL_WIDE_INTEGERS),
                  0);
        char three[3] = {};
        CallBuilder r;
        r.chars(three, 3);
        EXPECT_EQ(read_seq(u, r), c.iostat);
        ASSERT_EQ(close_unit(u), 0);
    }
}

// No length words are written, so the file is just 4 + 3 + 200000 bytes and the boundaries between
// the WRITEs are lost. A READ may stop inside an item or run across two WRITEs.
TEST_F(Records, BinaryFilesAreStreamsOfTheItemsBytes) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path(), "BINARY"), 0);
    int32_t n = 7;
    CallBuilder w;
    w.ref(kI4, &n).chars("xyz");
    ASSERT_EQ(write_seq(u, w), 0);
    std::vector<char> big(200000, 'b');
    CallBuilder w2;
    w2.array(kI1, big.data(), int32_t(big.size()));
    ASSERT_EQ(write_seq(u, w2), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), bytes({7, 0, 0, 0}) + "xyz" + std::string(200000, 'b'));
    ASSERT_EQ(open_file(u, path(), "BINARY"), 0);
    char two[2] = {};
    for (int i = 0; i < 2; ++i) {
        // A READ takes what it asks for and the next goes on after it.
        CallBuilder r;
        r.chars(two, 2);
        ASSERT_EQ(read_seq(u, r), 0);
    }
    // The two READs take the four bytes of n, first 7, 0 and then 0, 0; the second pair is what
    // remains in the buffer.
    EXPECT_EQ(std::string(two, 2), bytes({0, 0}));
    // 3 bytes of "xyz" and 200000 of the second WRITE, fetched by one item up to the last byte of
    // the file.
    std::vector<char> rest(200003, 0);
    CallBuilder r2;
    r2.array(kI1, rest.data(), int32_t(rest.size()));
    ASSERT_EQ(read_seq(u, r2), 0);
    EXPECT_EQ(std::string(rest.data(), 3), "xyz");
    EXPECT_EQ(rest.back(), 'b');
    CallBuilder r3;
    r3.chars(two, 1);
    EXPECT_EQ(read_seq(u, r3), -1);
}

// An item of size 0 adds no data, but the WRITE still makes its record, so the file is the 8 bytes
// of two zero length words. The array is never given a value because no element of it may reach
// the file.
TEST_F(Records, AnEmptyArrayAloneWritesNoStreamRecordButAnEmptyVariableOne) {
    const int32_t u = unit(10);
    ASSERT_EQ(open_file(u, path()), 0);
    double none[1];
    CallBuilder w;
    w.array(kR8, none, 0);
    ASSERT_EQ(write_seq(u, w), 0);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(read_file(path()), le32(0) + le32(0));
}

}  // namespace
}  // namespace unf_test
