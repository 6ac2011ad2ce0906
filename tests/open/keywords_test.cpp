// The keyword list of OPEN: value tables and the request fields each
// keyword fills, from descriptor streams laid out as compiled code does.
#include <cstring>

#include "open_support.hpp"

namespace open_test {
namespace {

// Drives the OPEN keyword parser directly, without opening a file. The first test looks up single
// words and compares the code with the table. The other two have Keywords and its CallBuilder lay
// out a list, hand its descriptor and argument streams to for__open_keywords, and inspect the
// OpenRequest it fills. Items are parsed in the order they were added, so what is stored when an
// error stops the parse depends on that order.
TEST(KeywordLookup, TablesUpperCaseAndTrailingBlanks) {
    struct Case {
        int32_t keyword;
        const char *text;
        uint32_t code;  // 0: keyword value error (45)
    };
    const Case cases[] = {
        {kw::kAccess, "direct   ", 2},
        {kw::kAccess, "Sequential", 1},
        {kw::kAccess, "DIR", 0},         // no abbreviations
        {kw::kAccess, " DIRECT", 0},     // leading blanks stay
        {kw::kAccess, " ", 0},           // the first character is never removed
        {kw::kAccess, "", 0},
        {kw::kDispose, "keep", 1},
        {kw::kDispose, "SAVE", 1},
        {kw::kDispose, "submit/delete", 6},
        {kw::kRecordType, "stream_cr", 7},
        {kw::kRecordType, "STREAM_LF ", 6},
        {kw::kConvert, "cray", 6},
        {kw::kConvert, "IBM", 5},
        {kw::kConvert, "native", 9},
        {kw::kForm, "binary", 4},
        {kw::kMode, "readwrite", 2},
        {kw::kShare, "denywr", 5},
        {kw::kPosition, "asis", 2},
        {kw::kPad, "no", 1},
        {kw::kStatus, "replace", 5},
        {kw::kStatus, "REPLACED", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " for keyword " + std::to_string(c.keyword));
        // 77 is the code of no case here, so finding it unchanged after an error proves that a
        // failed lookup does not write its output.
        uint32_t code = 77;
        tvkrmd::status_t st = rtl::for__keyword_lookup(c.text, uint32_t(std::strlen(c.text)), c.keyword, &code);
        if (c.code == 0) {
            EXPECT_EQ(st, tvkrmd::severe(45));
            EXPECT_EQ(code, 77u);
        } else {
            EXPECT_EQ(st, 0u);
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST(KeywordList, FillsTheRequest) {
    Keywords k;
    const char *c_name = "plain.dat";  // a FILE that is not CHARACTER: NUL-terminated
    int8_t readonly_flag = 1;
    int32_t assoc = 0;
    // Several values change on their way into the request: IOFOCUS 5 is stored as the flag 1,
    // numeric CONVERT 0 becomes 9, and code 54 with value 3 ends up in reserved[0]. For ASSOCVAR
    // both the address and the type 9 must arrive.
    k.ref(kw::kFile, 9, c_name)
        .text(kw::kDefaultFile, "/tmp/dir")
        .text(kw::kAccess, "direct")
        .number(kw::kForm, 2)
        .number(kw::kConvert, 0)
        .number(kw::kReclBytes, 12)
        .ref(kw::kReadonly, 14, &readonly_flag)
        .ref(kw::kAssocVar, 9, &assoc)
        .number(kw::kBlocksize, 1000)
        .number(kw::kIofocus, 5)
        .number(54, 3);
    const CallBuilder &b = k.done();
    // The braces zero the request, which gives the final check on status its meaning.
    rtl::OpenRequest r{};
    // An assertion, because the strings below are built from pointers and lengths that only a
    // successful parse fills.
    ASSERT_EQ(rtl::for__open_keywords(b.d(), b.a(), &r), 0u);
    EXPECT_EQ(std::string(r.file, r.file_len), "plain.dat");
    EXPECT_EQ(std::string(r.defaultfile, r.defaultfile_len), "/tmp/dir");
    EXPECT_EQ(r.access, 2u);
    EXPECT_EQ(r.form, 2u);
    EXPECT_EQ(r.convert, 9u) << "numeric CONVERT 0 is NATIVE";
    EXPECT_EQ(r.recl, 12);
    EXPECT_EQ(r.recl_in_bytes, 1u);
    EXPECT_EQ(r.readonly, 1u);
    EXPECT_EQ(r.assoc_var, reinterpret_cast<uintptr_t>(&assoc));
    EXPECT_EQ(r.assoc_type, 9u);
    EXPECT_EQ(r.blocksize, 1000u);
    EXPECT_EQ(r.iofocus_given, 1u);
    EXPECT_EQ(r.iofocus, 1u);
    EXPECT_EQ(r.reserved[0], 3u);
    EXPECT_EQ(r.status, 0u) << "keywords not given stay 0";
}

TEST(KeywordList, RefusesUnknownCodesAndValues) {
    struct Case {
        const char *name;
        int32_t code;
        bool text;
        tvkrmd::status_t expected;
    };
    // The numeric cases pass the plain value 1, leaving the keyword code as the thing refused. The
    // STATUS case has a valid code and an unknown word, hence 45 instead of 48.
    const Case cases[] = {
        {"code below the range", 1, false, tvkrmd::severe(48)},
        {"code above the range", 71, false, tvkrmd::severe(48)},
        {"unused code inside the range", 3, false, tvkrmd::severe(48)},
        {"value not in the table", kw::kStatus, true, tvkrmd::severe(45)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keywords k;
        // RECL before and BLOCKSIZE after the bad item show where parsing stopped: 10 is stored,
        // 512 is not.
        k.number(kw::kRecl, 10);
        if (c.text)
            k.text(c.code, "ANCIENT");
        else
            k.number(c.code, 1);
        k.number(kw::kBlocksize, 512);
        const CallBuilder &b = k.done();
        rtl::OpenRequest r{};
        EXPECT_EQ(rtl::for__open_keywords(b.d(), b.a(), &r), c.expected);
        EXPECT_EQ(r.recl, 10) << "items before the error are stored";
        EXPECT_EQ(r.blocksize, 0u) << "the first error ends the parse";
    }
}

}  // namespace
}  // namespace open_test
