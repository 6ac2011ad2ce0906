// The format driver fed from real descriptor and argument streams, laid out
// as compiled code passes them: scalars, values in line, complex halves,
// arrays, sections, empty arrays, lists split over calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fmt_harness.hpp"
#include "support/call_builder.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;
using Log = std::vector<std::string>;

// Reads the value by its type code, copying bytes so that the address needs no alignment. Type 28
// is read as one float because the halves of a complex value arrive as separate parts.
std::string part_value(const FmtPart &p) {
    char buf[64];
    if (p.type_code == 9) {
        int32_t v;
        std::memcpy(&v, p.address, 4);
        std::snprintf(buf, sizeof buf, "%d", v);
    } else if (p.type_code == 11) {
        int64_t v;
        std::memcpy(&v, p.address, 8);
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    } else if (p.type_code == 26 || p.type_code == 28) {
        float v;
        std::memcpy(&v, p.address, 4);
        std::snprintf(buf, sizeof buf, "%g", v);
    } else if (p.type_code == 56) {
        // The length bounds the text, since character arguments need no terminating zero.
        return std::string(static_cast<const char *>(p.address), static_cast<size_t>(p.length));
    } else {
        return "?";
    }
    return buf;
}

// A unit and format state whose editor logs what it is given.
struct DescWalk {
    Lub lub{};
    FmtState fs{};
    char record[64];
    Log log;
    uint8_t *format = nullptr;

    explicit DescWalk(const char *text) {
        std::memset(record, ' ', sizeof record);
        lub.rec_buf = lub.rec_start = lub.rec_pos = record;
        lub.rec_end = record + sizeof record;
        lub.unit_number = kUnitInternal;
        lub.stmt_code = kStmtWrite;
        tvkrmd_format_text block{static_cast<int32_t>(std::strlen(text)), 0, text};
        // A non-fatal check, because googletest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(for__fmt_compile(&block, &format), kSuccess);
        // Passing true hands the compiled format over, so the destructor calls for__fmt_end and
        // not for__fmt_free.
        for__fmt_begin(&fs, &lub, format, true);
    }
    ~DescWalk() { for__fmt_end(&fs); }

    static status_t transfer(FmtState *fs, const FmtPart *part, void *context) {
        auto *self = static_cast<DescWalk *>(context);
        // An entry reads code and width, type, length, value: "Iwm3:9/4=7" is 7 from a 4-byte type
        // 9 item under I3.
        self->log.push_back(std::string(code_name(fs->code)) + std::to_string(fs->w) + ":" +
                            std::to_string(part->type_code) + "/" + std::to_string(part->length) + "=" +
                            part_value(*part));
        return kSuccess;
    }
    static status_t control(FmtState *fs, void *context) {
        static_cast<DescWalk *>(context)->log.push_back("'" + std::string(fs->literal, fs->w) + "'");
        return kSuccess;
    }
    static status_t next_record(FmtState *, FmtRecordCause, void *context) {
        static_cast<DescWalk *>(context)->log.push_back("rec");
        return kSuccess;
    }

    // One call: returns its status; *complete as the driver leaves it.
    status_t call(const CallBuilder &b, bool *complete) {
        FmtOps ops{this, false, transfer, control, next_record};
        // The source is new for each call while fs stays, so the format resumes where the previous
        // call stopped.
        FmtDescSource src;
        for__fmt_desc_source(&src, b.d(), b.a());
        return for__fmt_xmit(&fs, &ops, &src.source, complete);
    }
};

TEST(FormatItems, ScalarsValuesAndComplexParts) {
    int32_t n = 7;
    float x = 1.5f;
    const char *text = "abc";
    int32_t by_value = 42;
    int64_t wide = 123;
    float complex_value[2] = {1.0f, 2.0f};
    CallBuilder b;
    b.item(9, 3).addr(&n);
    b.item(26, 3).addr(&x);
    b.item(56, 4).text(text, 3);
    b.item(9, 1).words(&by_value, 4);
    b.item(11, 1).words(&wide, 8);
    // One complex item gives two parts, each using up one edit descriptor, hence the 2F4.1 at the
    // end of the format.
    b.item(28, 3).addr(complex_value);
    b.end();
    DescWalk walk("(I3,F5.1,A,I2,I4,2F4.1)");
    bool complete = false;
    ASSERT_EQ(walk.call(b, &complete), kSuccess);
    EXPECT_TRUE(complete);
    EXPECT_EQ(walk.log, (Log{"Iwm3:9/4=7", "Fwd5:26/4=1.5", "A3:56/3=abc", "Iwm2:9/4=42", "Iwm4:11/8=123",
                             "Fwd4:28/4=1", "Fwd4:28/4=2"}));
}

TEST(FormatItems, ArraysSectionsAndEmptyArrays) {
    int32_t a[3] = {1, 2, 3};
    int32_t grid[20];
    // Each element holds its own index, so the log shows which ones the section picked: a stride
    // of 40 bytes is 10 elements, which puts the second column at 10.
    for (int i = 0; i < 20; ++i) grid[i] = i;
    CallBuilder b;
    // The word is the array's size in bytes: 12 bytes of 4-byte items make 3 elements.
    b.item(9, 5).word(12).addr(a);
    b.item(9, 5).word(0).addr(a);  // empty
    // Section (1:3, 1:2) with strides of 4 and 40 bytes: elements 0, 1, 2, 10, 11, 12.
    b.item(9, 7).word(2).addr(grid).word(1).word(3).word(4).word(1).word(2).word(40);
    b.item(9, 5).word(0).addr(a);  // empty before the end: no further record
    b.end();
    DescWalk walk("(4I3)");
    bool complete = false;
    ASSERT_EQ(walk.call(b, &complete), kSuccess);
    EXPECT_TRUE(complete);
    // Nine values at four to a record break after the fourth and the eighth. The first record
    // mixes three values of a with the first of the section, as item borders do not end a record.
    EXPECT_EQ(walk.log, (Log{"Iwm3:9/4=1", "Iwm3:9/4=2", "Iwm3:9/4=3", "Iwm3:9/4=0", "rec", "Iwm3:9/4=1",
                             "Iwm3:9/4=2", "Iwm3:9/4=10", "Iwm3:9/4=11", "rec", "Iwm3:9/4=12"}));
}

TEST(FormatItems, ListSplitOverCalls) {
    int32_t n = 5, m = 6;
    DescWalk walk("(I2,:,'x')");
    CallBuilder first;
    first.item(9, 3).addr(&n).more();
    CallBuilder empty_call;
    empty_call.item(9, 5).word(0).addr(&n).more();
    CallBuilder last;
    last.item(9, 3).addr(&m).end();
    // Starts as true, so the check after the first call proves that the driver cleared it.
    bool complete = true;
    ASSERT_EQ(walk.call(first, &complete), kSuccess);
    EXPECT_FALSE(complete);
    ASSERT_EQ(walk.call(empty_call, &complete), kSuccess);
    EXPECT_FALSE(complete);
    ASSERT_EQ(walk.call(last, &complete), kSuccess);
    EXPECT_TRUE(complete);
    // The colon stops the format only once the list has ended. After 5 more items may come, so the
    // decision waits through the empty call; 6 then lets 'x' and a new record through. After 6 the
    // list is over and the colon prevents a second 'x'.
    EXPECT_EQ(walk.log, (Log{"Iwm2:9/4=5", "'x'", "rec", "Iwm2:9/4=6"}));
}

TEST(FormatItems, EmptyFormatSkipsEmptyArraysInStandardMode) {
    int32_t a[1] = {0};
    CallBuilder empties;
    empties.item(9, 5).word(0).addr(a).item(56, 6).word(0).addr(a).word(0).end();
    DescWalk standard("()");
    // Set after the constructor has begun the format, so the mode has to take effect during the
    // call itself.
    standard.lub.flags2 |= f2::kStandardMode;
    bool complete = false;
    ASSERT_EQ(standard.call(empties, &complete), kSuccess);
    EXPECT_TRUE(complete);

    DescWalk other("()");
    EXPECT_EQ(other.call(empties, &complete), severe(60));

    CallBuilder item;
    // A real item behind the empty one fails even in standard mode, because an empty format has no
    // descriptor to take it.
    item.item(9, 5).word(0).addr(a).item(9, 3).addr(a).end();
    DescWalk with_item("()");
    with_item.lub.flags2 |= f2::kStandardMode;
    EXPECT_EQ(with_item.call(item, &complete), severe(60));
}

TEST(FormatItems, InvalidDescriptorEndsTheWalkWithItsStatus) {
    int32_t n = 1;
    CallBuilder b;
    b.item(9, 3).addr(&n).item(9, 11).addr(&n).end();  // class 11 does not exist
    DescWalk walk("(I2)");
    bool complete = false;
    EXPECT_EQ(walk.call(b, &complete), severe(48));
    // The first item is already transferred when the second is refused. "rec" appears because (I2)
    // is used up and starts a new record before the bad descriptor is reported.
    EXPECT_EQ(walk.log, (Log{"Iwm2:9/4=1", "rec"}));
}

}  // namespace
}  // namespace tvkrmd::test
