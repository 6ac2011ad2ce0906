// The write of a deferred terminal record before a statement uses a unit.
#include <gtest/gtest.h>

#include <cstring>

#include "forrtl/lub_mgt.hpp"
#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace tvkrmd::rtl {
namespace {

// Two formatted units on one shared file record; `owner` has a deferred
// FORTRAN carriage-control record.
struct DeferredPair {
    SharedFile shared{};
    Lub owner{};
    Lub user{};
    char record[64];

    explicit DeferredPair(char control = ' ') {
        std::memset(record, 0, sizeof record);
        std::memcpy(record + 5, "?text", 5);
        record[5] = control;
        for (Lub *l : {&owner, &user}) {
            l->flags1 = f1::kFormatted | f1::kConnected;
            l->console = &shared;
            l->carriage = kCarriageFortran;
        }
        owner.unit_number = 6;
        user.unit_number = 5;
        // The deferred record goes to the null device through the record layer.
        owner.os_handle = platform::create_file("/dev/null", platform::kGenericWrite, platform::kShareWrite,
                                                platform::kOpenExisting, platform::kAttributeNormal);
        owner.rec_type = kRecStreamLf;
        owner.buf_size = sizeof record;
        owner.rec_buf = record;
        owner.rec_start = record + 5;
        owner.rec_end = record + sizeof record - 4;
        owner.rec_pos = record + 10;
        owner.rec_number = 3;
        owner.flags2 = f2::kRecordInProgress;
        shared.deferred = 1;
        shared.deferred_owner = &owner;
    }
    ~DeferredPair() { platform::close_handle(owner.os_handle); }
    DeferredPair(const DeferredPair &) = delete;
    bool written() const { return shared.deferred == 0 && owner.rec_number == 4; }
};

TEST(FlushPending, StatementCodeDecidesWhetherTheDeferredRecordIsWritten) {
    const uint8_t writes[] = {1, 2, 3, 6, 7, 8, 9, 10, 19, 20, 21, 24, 25, 28, 30, 31, 32, 33, 34, 35, 37};
    const uint8_t keeps[] = {4, 22, 23, 26, 27, 29, 36};
    for (uint8_t code : writes) {
        DeferredPair p;
        EXPECT_EQ(for_lub_flush_pending(&p.user, code), kSuccess) << int(code);
        EXPECT_TRUE(p.written()) << int(code);
        EXPECT_EQ(p.owner.flags2 & f2::kRecordInProgress, 0u) << int(code);
    }
    for (uint8_t code : keeps) {
        DeferredPair p;
        EXPECT_EQ(for_lub_flush_pending(&p.user, code), kSuccess) << int(code);
        EXPECT_FALSE(p.written()) << int(code);
        EXPECT_EQ(p.shared.deferred, 1) << int(code);
    }
    // Sequential formatted WRITE: written for another unit's record, kept
    // when the record is the unit's own.
    DeferredPair other;
    EXPECT_EQ(for_lub_flush_pending(&other.user, kStmtWriteSeqFmt), kSuccess);
    EXPECT_TRUE(other.written());
    DeferredPair own;
    EXPECT_EQ(for_lub_flush_pending(&own.owner, kStmtWriteSeqFmt), kSuccess);
    EXPECT_FALSE(own.written());
}

TEST(FlushPending, ActsOnlyOnFormattedUnitsWithADeferredSharedRecord) {
    struct Case {
        const char *name;
        void (*setup)(DeferredPair &);
    };
    const Case cases[] = {
        {"unformatted", [](DeferredPair &p) { p.user.flags1 = f1::kUnformatted | f1::kConnected; }},
        {"no shared record", [](DeferredPair &p) { p.user.console = nullptr; }},
        {"nothing deferred", [](DeferredPair &p) { p.shared.deferred = 0; }},
    };
    for (const Case &c : cases) {
        DeferredPair p;
        c.setup(p);
        EXPECT_EQ(for_lub_flush_pending(&p.user, kStmtRead), kSuccess) << c.name;
        EXPECT_EQ(p.owner.rec_number, 3) << c.name;
    }
}

// The fix-up turns a blank or '+' control character into a prompt ('$' or
// NUL): the record is written without its line end, so the shared line
// state shows a pending prompt afterwards.
TEST(FlushPending, PromptFixupTurnsTheRecordIntoAPromptOnce) {
    struct Case {
        char control;
        uint8_t carriage;
        bool fixup;
        bool prompt_expected;
    };
    const Case cases[] = {
        {' ', kCarriageFortran, true, true},
        {'+', kCarriageFortran, true, true},
        {'1', kCarriageFortran, true, false},
        {' ', kCarriageList, true, false},  // only FORTRAN carriage control is fixed up
        {' ', kCarriageFortran, false, false},
    };
    for (const Case &c : cases) {
        DeferredPair p(c.control);
        p.owner.carriage = c.carriage;
        if (c.fixup) p.owner.flags2 |= f2::kPromptFixup;
        EXPECT_EQ(for_lub_flush_pending(&p.user, kStmtRead), kSuccess);
        EXPECT_TRUE(p.written());
        EXPECT_EQ(p.shared.prompt_pending != 0, c.prompt_expected) << "control '" << c.control << "'";
        if (c.carriage == kCarriageFortran) {
            EXPECT_EQ(p.owner.flags2 & f2::kPromptFixup, 0u);
        }
    }
}

TEST(FlushPending, InvalidStatementCodeIsAnInternalConsistencyFailure) {
    for (int code : {0, 5, 11, 18, 39, 255}) {
        auto result = test::run_in_child([code] {
            DeferredPair p;
            p.shared.deferred = 0;  // even with nothing to write
            for_lub_flush_pending(&p.user, static_cast<uint8_t>(code));
        });
        EXPECT_EQ(result.exit_code, test::severe_exit_code(8)) << "code " << code << ": " << result.err;
        EXPECT_NE(result.err.find("forrtl: severe (8): internal consistency check failure, file "
                                  "forrtl/build/for_lub_mgt, line "),
                  std::string::npos)
            << result.err;
    }
}

}  // namespace
}  // namespace tvkrmd::rtl
