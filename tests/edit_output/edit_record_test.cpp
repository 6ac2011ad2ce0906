// The record side of output editing (position and high-water mark), the
// descriptors that cannot edit a type, codes that are not data edit
// descriptors, and Q.
#include "edit_fixture.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

TEST(EditPlacement, PositionAndHighWaterMarkFollowTheField) {
    struct Row {
        const char *format;
        Item item;
        status_t status;
        int32_t advanced;
    };
    const std::vector<Row> rows = {
        {"I5", i4(1), kOk, 5},
        {"I2", i4(100), kOverflow, 2},  // the asterisks are placed; the walk goes on
        {"F5.1", i4(1), kMismatch, 0},  // nothing placed
        {"Q", i4(1), kOk, 0},
        {"I0", i4(1), kOk, 0},          // the editor writes nothing for w = 0; statements choose the width
    };
    for (const Row &r : rows) {
        Edited e = edit(r.format, r.item);
        EXPECT_EQ(e.status, r.status) << r.format;
        EXPECT_EQ(e.advanced, r.advanced) << r.format;
        EXPECT_EQ(e.hwm, 16u + static_cast<uint32_t>(r.advanced)) << r.format;
    }
}

// A field placed after a move to the left (T, TL) ends before the furthest
// column written: the high-water mark stays.
TEST(EditPlacement, HighWaterMarkIsNeverLowered) {
    Lub lub{};
    char record[40];
    std::memset(record, 'x', sizeof record);
    lub.rec_buf = lub.rec_start = record;
    lub.rec_pos = record + 2;
    lub.rec_end = record + sizeof record;
    lub.rec_hwm = 30;
    FmtState fs{};
    fs.lub = &lub;
    fs.code = fc::kIw;
    fs.w = 4;
    fs.d = 1;
    Item v = i4(-7);
    FmtPart part = v.part();
    ASSERT_EQ(for__edit_output(&fs, &part), kSuccess);
    EXPECT_EQ(std::string(record, 8), "xx  -7xx");
    EXPECT_EQ(lub.rec_pos, record + 6);
    EXPECT_EQ(lub.rec_hwm, 30u);
    // The field form writes into any buffer and leaves the state alone.
    char scratch[11];
    std::memset(scratch, '#', sizeof scratch);
    fs.code = fc::kZw;
    fs.w = 9;
    ASSERT_EQ(for__edit_output_field(&fs, &part, scratch + 1), kSuccess);
    EXPECT_EQ(std::string(scratch, 11), "# FFFFFFF9#");
    EXPECT_EQ(fs.w, 9);
    EXPECT_EQ(fs.d, 1);
    EXPECT_EQ(lub.rec_pos, record + 6);
}

TEST(EditErrors, DescriptorsThatCannotEditTheType) {
    run_cases({
        {"F8.3", i4(1), "", kMismatch},
        {"E10.3", l4(-1), "", kMismatch},
        {"D10.3", chars("1.5"), "", kMismatch},
        {"G10.3", typed(45, 0), "", kMismatch},            // ZEP D: no text editing
        {"F8.3", Item::of(25, uint32_t{0x4080}), "", kMismatch},  // ZEP F
        {"F8.3", typed(46, 0), "", kMismatch},             // ZEP G
        {"EN12.3", typed(42, 0), "", kMismatch},           // a ZEP complex part
        {"I5", r8(1.0), "", kMismatch},
        {"I5", chars("12"), "", kMismatch},
        {"L2", r4(1.0f), "", kMismatch},
        {"L2", chars("T"), "", kMismatch},
        {"G5.0", Item::raw(50, "0123456789abcdef", 16), "", kMismatch},  // 16-byte real
        {"F10.3", Item::raw(50, "0123456789abcdef", 16), "", kMismatch},
        // Without a width the descriptor's default width is chosen from the
        // type first, which already refuses these.
        {"F", i4(1), "", kMismatch},
        {"I", r4(1.0f), "", kMismatch},
        {"L", r8(1.0), "", kMismatch},
    });
}

TEST(EditErrors, TypeMismatchLeavesTheFieldAlone) {
    char field[5] = {'a', 'b', 'c', 'd', 'e'};
    FmtState fs{};
    Lub lub{};
    fs.lub = &lub;
    fs.code = fc::kFwd;
    fs.w = 5;
    fs.d = 2;
    Item v = l4(-1);
    FmtPart part = v.part();
    EXPECT_EQ(for__edit_output_field(&fs, &part, field), kStatusTypeMismatch);
    EXPECT_EQ(std::string(field, 5), "abcde");
}

TEST(EditErrors, CodesThatAreNotDataEditDescriptors) {
    Lub lub{};
    char record[8] = {};
    lub.rec_buf = lub.rec_pos = lub.rec_start = record;
    lub.rec_end = record + sizeof record;
    Item v = i4(1);
    FmtPart part = v.part();
    for (uint8_t code : {fc::kInvalid, fc::kFormatEnd, fc::kSP, fc::kX, fc::kDollar, fc::kColon, fc::kSlash,
                         uint8_t{52}, uint8_t{99}, uint8_t{200}}) {
        FmtState fs{};
        fs.lub = &lub;
        fs.code = code;
        fs.w = 4;
        EXPECT_EQ(for__edit_output(&fs, &part), kStatusInvalidArgument) << int(code);
        EXPECT_EQ(lub.rec_pos, record);
        EXPECT_EQ(lub.rec_hwm, 0u);
    }
}

// The literal code doubles as A for callers that copy text through the
// editor.
TEST(EditErrors, LiteralCodeCopiesLikeA) {
    Lub lub{};
    FmtState fs{};
    fs.lub = &lub;
    fs.code = fc::kLiteral;
    fs.w = 6;
    Item v = chars("abc");
    FmtPart part = v.part();
    char field[6];
    ASSERT_EQ(for__edit_output_field(&fs, &part, field), kSuccess);
    EXPECT_EQ(std::string(field, 6), "   abc");
}

}  // namespace
}  // namespace tvkrmd::test
