// The item descriptor parser: every item class and type code, the streams'
// cursors, terminators, the keyword form and the look-aheads, checked on
// streams laid out as compiled code lays them out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "forrtl/data_types.hpp"
#include "forrtl/desc_item.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"

namespace tvkrmd::rtl {
namespace {

using test::CallBuilder;
using test::severe_exit_code;

// Feeds the descriptor parser hand-built streams and checks both the item it fills in and how far
// its cursor moves. A call is two parallel streams, descriptor bytes and 32-bit argument words;
// CallBuilder grows both, desc_cursor joins them, and for__desc_item takes one item off the front.
// Only the cursor links one item to the next, so a miscounted word would shift what follows, which
// is why the distances moved matter as much as the fields. Parsed items then go to the element
// walk, and further tests cover the keyword form and the look-ahead. An address takes 2 words with
// 8-byte pointers and 1 with 4-byte ones.
constexpr uint32_t kAddressWords = sizeof(void *) / 4;

uint32_t lo(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
// Widens to 64 bits before shifting, since shifting a 32-bit value by 32 is undefined. The
// attribute is needed because the one-word form of ADDRESS_WORDS does not use this function.
[[maybe_unused]] uint32_t hi(const void *p) { return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32); }
// The argument words of an address as the worked examples spell them: low
// and high half on a 64-bit host, one word on a 32-bit target.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define ADDRESS_WORDS(p) lo(p), hi(p)
#else
// A macro can expand to one or two initializers, so the argument arrays size themselves and
// std::size(args) is right on either kind of target.
#define ADDRESS_WORDS(p) lo(p)
#endif

// Parses one item from the start of the builder's streams.
struct Parsed {
    status_t status;
    IoItem item;
    // Counted in descriptor bytes; a parsed item without a keyword takes 2.
    ptrdiff_t desc_moved;
    // Counted in 32-bit words and not bytes, because the pointers subtracted point to words.
    ptrdiff_t args_moved;
};

// Parses from a new cursor at the front of both streams and reports its movement as pointer
// differences. The builder must already be ended, and it must outlive the result: the address of
// an in-line value points into the builder's argument words.
Parsed parse_first(const CallBuilder &b) {
    DescCursor c = desc_cursor(b.d(), b.a());
    // Zeroed first, so the fields have defined values even when the parser refuses the descriptor.
    Parsed p{};
    p.status = for__desc_item(&c, &p.item);
    p.desc_moved = c.desc - b.d();
    p.args_moved = c.args - b.a();
    return p;
}

// Asks the table instead of keeping a list here, so a type that is newly given a size is run
// through both tests that loop over these codes.
std::vector<int32_t> sized_type_codes() {
    std::vector<int32_t> codes;
    for (int32_t code = 0; code < kTypeCodeCount; ++code)
        if (has_fixed_size(code)) codes.push_back(code);
    return codes;
}

TEST(DescItem, EveryTypeByAddressInBothClasses) {
    // Sixteen bytes hold the largest sized type, such as code 40 or 50.
    alignas(16) unsigned char storage[16] = {};
    for (int32_t code : sized_type_codes()) {
        // Both classes carry an address and must give the same item; only the recorded class
        // differs.
        for (int cls : {3, 10}) {
            SCOPED_TRACE(testing::Message() << "type " << code << " class " << cls);
            CallBuilder b;
            b.item(code, cls).addr(storage).end();
            Parsed p = parse_first(b);
            ASSERT_EQ(p.status, kSuccess);
            const int size = type_size(code);
            EXPECT_EQ(p.item.type_code, code);
            EXPECT_EQ(p.item.array.item_class, cls);
            EXPECT_EQ(p.item.address, reinterpret_cast<char *>(storage));
            EXPECT_FALSE(p.item.by_value);
            EXPECT_EQ(p.item.byte_length, size);
            // elem_size covers the whole element and elem_length one part: for code 40 they are 16
            // and 8.
            EXPECT_EQ(p.item.elem_size, size);
            EXPECT_EQ(p.item.count, 1);
            // A complex value is two parts of half its size.
            EXPECT_EQ(p.item.parts, is_complex_type(code) ? 2 : 1);
            EXPECT_EQ(p.item.elem_length, is_complex_type(code) ? size / 2 : size);
            EXPECT_EQ(p.desc_moved, 2);
            EXPECT_EQ(p.args_moved, kAddressWords);
            // One element; a complex scalar is handed out as its two parts.
            ElementWalk w;
            walk_start(&w, p.item);
            std::vector<char *> parts;
            char *part;
            while (walk_next_part(&w, &part)) parts.push_back(part);
            char *at = reinterpret_cast<char *>(storage);
            // For code 28, with size 8, the walk must give the storage address and then the
            // address 4 bytes on.
            if (is_complex_type(code))
                EXPECT_EQ(parts, (std::vector<char *>{at, at + size / 2}));
            else
                EXPECT_EQ(parts, (std::vector<char *>{at}));
        }
    }
}

TEST(DescItem, EveryTypeInLineTakesItsWords) {
    // The sixteen bytes all differ, so a value that is cut short, shifted or has its halves
    // swapped fails the comparisons below.
    const unsigned char pattern[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                       0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0F};
    for (int32_t code : sized_type_codes()) {
        SCOPED_TRACE(code);
        const int size = type_size(code);
        CallBuilder b;
        // The extra word after the value is a guard. Code 7 has 2 bytes and must move 1 word, code
        // 50 must move 4, and neither may reach the guard.
        b.item(code, 1).words(pattern, size).word(0xDEADBEEF).end();
        Parsed p = parse_first(b);
        ASSERT_EQ(p.status, kSuccess);
        EXPECT_TRUE(p.item.by_value);
        EXPECT_EQ(p.args_moved, type_info(code).words);
        EXPECT_EQ(p.desc_moved, 2);
        // The address is the value's place in the argument stream.
        EXPECT_EQ(p.item.address, reinterpret_cast<const char *>(b.a()));
        EXPECT_EQ(std::memcmp(p.item.address, pattern, size), 0);
        // The same bytes must be readable through value as well as through address.
        EXPECT_EQ(std::memcmp(p.item.value, pattern, size), 0);
        EXPECT_EQ(p.item.byte_length, size);
        EXPECT_EQ(p.item.count, 1);
        EXPECT_EQ(p.item.parts, is_complex_type(code) ? 2 : 1);
    }
}

// Parses four items with one cursor and measures from the start, so the counts add up: 2 words for
// the real, 4 more for the complex value makes 6, and 1 for the integer makes 7.
TEST(DescItem, ValuesInLineConsumeOneTwoOrFourWords) {
    const double x = 2.5;
    const struct {
        double re, im;
    } z{1.0, -1.0};
    const int32_t n = 7;
    const char text[] = "AB";
    CallBuilder b;
    b.value(TVKRMD_TYPE_REAL8, x).value(TVKRMD_TYPE_COMPLEX16, z).value(TVKRMD_TYPE_INT4, n).chars(text).end();
    DescCursor c = desc_cursor(b.d(), b.a());
    IoItem item;
    const uint32_t *start = c.args;

    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(c.args - start, 2);
    double got_x;
    // Copied out with memcpy because the argument stream is only sure to be aligned for 32-bit
    // words, not for a double.
    std::memcpy(&got_x, item.address, 8);
    EXPECT_EQ(got_x, 2.5);

    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(c.args - start, 6);
    EXPECT_EQ(item.elem_length, 8);
    double im;
    // The imaginary part starts one part length, 8 bytes, into the value.
    std::memcpy(&im, item.value + item.elem_length, 8);
    EXPECT_EQ(im, -1.0);

    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(c.args - start, 7);
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(item.address, text);
    // The length is 2 although the array holds 3 bytes; the closing NUL is not part of the item.
    EXPECT_EQ(item.elem_length, 2);
}

TEST(DescItem, CharacterItemsTakeTheirLengths) {
    char buf[64] = {};
    struct Case {
        const char *name;
        CallBuilder builder;
        int32_t class_code;
        int64_t byte_length;
        int32_t elem_length;
        int64_t count;
        // Argument words the item must consume. The one-dimensional section needs 3 more than the
        // array, for its {1, 3, 8}.
        ptrdiff_t words;
    };
    // An array's count is its byte length over its element length, 30 / 10 = 3. The section runs
    // from 1 to 3 in steps of 8 bytes, and its byte length is the data alone, 3 * 4 = 12, without
    // the gaps. An element length of zero or less gives count 0, so there is no division by zero,
    // while a scalar keeps count 1 even when it is empty.
    Case cases[] = {
        {"scalar", CallBuilder().chars(buf, 12), 4, 12, 12, 1, 1 + kAddressWords},
        {"CHARACTER*0 scalar", CallBuilder().chars(buf, 0), 4, 0, 0, 1, 1 + kAddressWords},
        {"negative length is empty", CallBuilder().chars(buf, -5), 4, 0, 0, 1, 1 + kAddressWords},
        {"array", CallBuilder().char_array(buf, 30, 10), 6, 30, 10, 3, 2 + kAddressWords},
        {"array of zero-length elements", CallBuilder().char_array(buf, 0, 0), 6, 0, 0, 0, 2 + kAddressWords},
        {"array with negative element length", CallBuilder().char_array(buf, 8, -1), 6, 8, 0, 0, 2 + kAddressWords},
        {"section", CallBuilder().char_section(buf, 4, {{1, 3, 8}}), 8, 12, 4, 3, 2 + kAddressWords + 3},
        {"section of zero-length elements", CallBuilder().char_section(buf, 0, {{1, 3, 8}}), 8, 0, 0, 0,
         2 + kAddressWords + 3},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.builder.end();
        Parsed p = parse_first(k.builder);
        ASSERT_EQ(p.status, kSuccess);
        EXPECT_EQ(p.item.type_code, 56);
        EXPECT_EQ(p.item.array.item_class, k.class_code);
        EXPECT_EQ(p.item.address, buf);
        // The array with element length -1 keeps its byte length of 8 although its count is 0.
        EXPECT_EQ(p.item.byte_length, k.byte_length);
        EXPECT_EQ(p.item.elem_length, k.elem_length);
        // A character element is not split into parts, so both lengths agree, unlike for complex
        // items.
        EXPECT_EQ(p.item.elem_size, k.elem_length);
        EXPECT_EQ(p.item.count, k.count);
        EXPECT_EQ(p.item.parts, 1);
        EXPECT_EQ(p.args_moved, k.words);
        EXPECT_EQ(p.desc_moved, 2);
    }
}

TEST(DescItem, TerminatorsStayPutAndAreSeenAgain) {
    for (int32_t code : {1, 2, 63}) {
        SCOPED_TRACE(code);
        CallBuilder b;
        b.item(code, 7).word(99).end();  // the class byte and words of a terminator are not read
        DescCursor c = desc_cursor(b.d(), b.a());
        // The second round parses again from where the first left off, so a caller that asks once
        // more after the end gets the same terminator and reads nothing beyond it.
        for (int round = 0; round < 2; ++round) {
            IoItem item;
            ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
            EXPECT_EQ(item.type_code, code);
            EXPECT_EQ(item.count, 0);
            EXPECT_EQ(item.parts, 1);
            EXPECT_EQ(c.desc, b.d());
            EXPECT_EQ(c.args, b.a());
        }
    }
}

// These descriptors come back as an error status that the caller can act on, whereas the
// unsupported ones in the next test end the process. The cursor has to stay on the bad descriptor,
// so that it does not drift into words whose meaning is unknown.
TEST(DescItem, InvalidDescriptorsAreRefusedWithCursorsUnchanged) {
    alignas(8) char storage[64] = {};
    struct Case {
        const char *name;
        CallBuilder builder;
    };
    // Character items appear here with the classes that carry no element length, because type 56
    // has no size of its own to fall back on. The last two rank cases supply no bounds at all, so
    // the rank must be refused before any bounds are read.
    Case cases[] = {
        {"type code -1", CallBuilder().item(-1, 3).addr(storage)},
        {"type code 64", CallBuilder().item(64, 3).addr(storage)},
        {"type code 127", CallBuilder().item(127, 3).addr(storage)},
        {"class 0", CallBuilder().item(9, 0).addr(storage)},
        {"class 11", CallBuilder().item(9, 11).addr(storage)},
        {"class -3", CallBuilder().item(9, -3).addr(storage)},
        {"character in line", CallBuilder().item(56, 1).word(0x41414141)},
        {"character by address without length", CallBuilder().item(56, 3).addr(storage)},
        {"character array without element length", CallBuilder().item(56, 5).word(8).addr(storage)},
        {"character section without element length", CallBuilder().section(TVKRMD_TYPE_CHARACTER, storage, {{1, 2, 1}})},
        {"rank 8", CallBuilder().section(TVKRMD_TYPE_INT4, storage, {{1, 1, 4}, {1, 1, 4}, {1, 1, 4}, {1, 1, 4},
                                                      {1, 1, 4}, {1, 1, 4}, {1, 1, 4}, {1, 1, 4}})},
        {"rank 8 character", CallBuilder().char_section(storage, 1, {{1, 1, 4}, {1, 1, 4}, {1, 1, 4}, {1, 1, 4},
                                                                    {1, 1, 4}, {1, 1, 4}, {1, 1, 4}, {1, 1, 4}})},
        {"rank -1", CallBuilder().item(9, 7).word(static_cast<uint32_t>(-1)).addr(storage)},
        {"rank 2^31-1", CallBuilder().item(9, 7).word(0x7FFFFFFF).addr(storage)},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.builder.end();
        Parsed p = parse_first(k.builder);
        EXPECT_EQ(p.status, 0xC0000030u);  // severe, 48
        EXPECT_EQ(p.desc_moved, 0);
        EXPECT_EQ(p.args_moved, 0);
    }
}

TEST(DescItem, UnsupportedCodesAndClassesEndTheProgram) {
    alignas(8) char storage[16] = {};
    struct Case {
        const char *name;
        int type;
        int cls;
    };
    const Case cases[] = {{"type 0", 0, 3}, {"type 27", 27, 3}, {"type 57", 57, 3},
                          {"class 2", 9, 2}, {"class 9", 9, 9}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The parser does not return for these descriptors, so each case runs in a child process
        // and is judged by its exit code and error text.
        test::ChildResult r = test::run_in_child([&] {
            CallBuilder b;
            b.item(k.type, k.cls).addr(storage).end();
            DescCursor c = desc_cursor(b.d(), b.a());
            IoItem item;
            for__desc_item(&c, &item);
        });
        EXPECT_EQ(r.exit_code, severe_exit_code(8));
        // Matched only up to the word "line", so the number that follows may change without
        // failing the test.
        EXPECT_NE(r.err.find("internal consistency check failure, file forrtl/build/for_desc_item, line "),
                  std::string::npos)
            << r.err;
    }
}

// The count is the byte length divided by the element size, rounded down. Each case is checked
// three ways: in the item's fields, as one block from item_block, and part by part through the
// walk.
TEST(DescItem, ContiguousArrays) {
    alignas(16) char storage[256] = {};
    struct Case {
        const char *name;
        int type;
        int32_t byte_length;
        int64_t count;
        // Length of one part, so COMPLEX*8 has 4 here although its elements are 8 bytes apart.
        int32_t elem_length;
        int32_t parts;
    };
    // With 10 bytes of INTEGER*4 the count is 10 / 4 = 2. With 24 bytes of COMPLEX*8 there are 3
    // elements of 2 parts, so the walk takes 6 steps.
    const Case cases[] = {
        {"INTEGER*4 x 10", 9, 40, 10, 4, 1},
        {"INTEGER*1 x 3", 5, 3, 3, 1, 1},
        {"REAL*8 x 4", 48, 32, 4, 8, 1},
        {"COMPLEX*8 x 3: six parts", 28, 24, 3, 4, 2},
        {"COMPLEX*16 x 2", 40, 32, 2, 8, 2},
        {"empty", 9, 0, 0, 4, 1},
        {"negative length is empty", 9, -40, 0, 4, 1},
        {"partial element is not transferred", 9, 10, 2, 4, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CallBuilder b;
        b.array(k.type, storage, k.byte_length).end();
        Parsed p = parse_first(b);
        ASSERT_EQ(p.status, kSuccess);
        EXPECT_EQ(p.args_moved, 1 + kAddressWords);
        EXPECT_EQ(p.item.count, k.count);
        EXPECT_EQ(p.item.elem_length, k.elem_length);
        EXPECT_EQ(p.item.parts, k.parts);
        // A negative length becomes 0, but a partial element still shows here: 10 stays 10, while
        // the block below is 2 * 4 = 8 bytes.
        EXPECT_EQ(p.item.byte_length, k.byte_length < 0 ? 0 : k.byte_length);

        char *start = nullptr;
        // Starts at -1 because 0 is the right answer for an empty array; a call that left it unset
        // would otherwise go unnoticed.
        int64_t bytes = -1;
        ASSERT_TRUE(item_block(p.item, &start, &bytes));
        EXPECT_EQ(start, storage);
        EXPECT_EQ(bytes, k.count * type_size(k.type));

        // Parts follow each other at elem_length steps, real part first.
        ElementWalk w;
        walk_start(&w, p.item);
        EXPECT_EQ(walk_parts_left(w), k.count * k.parts);
        char *part;
        int64_t n = 0;
        // For an empty array the loop body does not run, and n stays 0 as the final check expects.
        while (walk_next_part(&w, &part)) {
            EXPECT_EQ(part, storage + n * k.elem_length);
            ++n;
            // The number left drops by one for each part handed out, and so reaches 0 exactly when
            // the walk ends.
            EXPECT_EQ(walk_parts_left(w), k.count * k.parts - n);
        }
        EXPECT_EQ(n, k.count * k.parts);
    }
}

TEST(DescItem, KeywordListOfOpen) {
    // OPEN (10, FILE='data.txt', STATUS='OLD', IOSTAT=IOS)
    static const char name[] = "data.txt";
    static const char old[] = "OLD";
    // In the keyword form each item takes four bytes: type, class, keyword code and a filler. The
    // terminator is laid out in the same way.
    const signed char desc[] = {56, 4, 13, 0, 56, 4, 26, 0, 1, 0, 0, 0};
    const uint32_t args[] = {8, ADDRESS_WORDS(name), 3, ADDRESS_WORDS(old)};
    DescCursor c = desc_cursor(desc, args);
    IoItem item;
    int32_t keyword = -1;

    ASSERT_EQ(for__desc_item_kw(&c, &item, &keyword), kSuccess);
    EXPECT_EQ(keyword, 13);
    EXPECT_EQ(item.type_code, 56);
    EXPECT_EQ(item.address, name);
    EXPECT_EQ(item.elem_length, 8);

    ASSERT_EQ(for__desc_item_kw(&c, &item, &keyword), kSuccess);
    EXPECT_EQ(keyword, 26);
    EXPECT_EQ(item.address, old);
    EXPECT_EQ(item.byte_length, 3);

    const signed char *at_end = c.desc;
    ASSERT_EQ(for__desc_item_kw(&c, &item, &keyword), kSuccess);
    EXPECT_EQ(item.type_code, 1);
    // The variable still held 26 from the item before, so the terminator must set it to 0 and not
    // leave it alone.
    EXPECT_EQ(keyword, 0);
    EXPECT_EQ(c.desc, at_end);
    // Two items of four bytes put the cursor at 8, on the terminator, which is not consumed.
    EXPECT_EQ(c.desc, desc + 8);
    EXPECT_EQ(c.args, args + std::size(args));

    // A numeric keyword value by address.
    int32_t recl = 80;
    CallBuilder b;
    b.ref(TVKRMD_TYPE_INT4, &recl);
    // ref writes only the type and class bytes, so the keyword pair is appended by hand. This has
    // to happen before end() adds the terminator.
    b.desc.insert(b.desc.end(), {21, 0});  // keyword code, filler
    b.end();
    DescCursor k = desc_cursor(b.d(), b.a());
    ASSERT_EQ(for__desc_item_kw(&k, &item, &keyword), kSuccess);
    EXPECT_EQ(keyword, 21);
    EXPECT_EQ(item.address, reinterpret_cast<char *>(&recl));
}

// The markers travel in the same streams as ordinary items, so one cursor must pass from the
// variable through its components to the closing codes without losing its place.
TEST(DescItem, NamelistStructureMarkers) {
    char storage[24] = {};
    CallBuilder b;
    b.char_array(storage, 24, 12);             // the variable's storage
    b.item(60, 0).word(24).word(3);            // structure of three descriptors
    b.ref(TVKRMD_TYPE_INT4, storage).ref(TVKRMD_TYPE_REAL8, storage + 4);    // components (names left out here)
    b.item(61, 0);
    b.item(62, 0);
    b.end();
    DescCursor c = desc_cursor(b.d(), b.a());
    IoItem item;
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    // 24 bytes of storage in elements of 12 make 2 elements.
    EXPECT_EQ(item.count, 2);
    const uint32_t *before = c.args;
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(item.type_code, 60);
    // A marker has no data, so its two argument words are handed over in fields that otherwise
    // hold lengths: 24 in byte_length and 3 in elem_length. The count of 0 keeps it from being
    // taken for a value.
    EXPECT_EQ(item.byte_length, 24);
    EXPECT_EQ(item.elem_length, 3);
    EXPECT_EQ(item.count, 0);
    EXPECT_EQ(c.args - before, 2);
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    // Taken again here, after the two components have moved the argument cursor, so that the check
    // below measures the closing markers alone.
    before = c.args;
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(item.type_code, 61);
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(item.type_code, 62);
    EXPECT_EQ(c.args, before);  // 61 and 62 take no words
    ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
    EXPECT_EQ(item.type_code, 1);
}

TEST(DescItem, LookAheadAtTheEndOfACallOrList) {
    int32_t data[4] = {};
    struct Case {
        const char *name;
        CallBuilder builder;
        // Parts of the current item that the caller still has pending. The cases treat 0 and 1
        // alike, as nothing more to come; with 2 both functions answer 0 even though the list has
        // ended.
        int64_t parts_left;
        // 0 means that something is still to be transferred, 1 that the list is over, and 2 that
        // this call is over but the list goes on in another.
        int at_end;      // for__desc_at_end
        int skip;        // for__desc_skip_empty
        int skipped_to;  // type code after skip_empty
    };
    // Emptiness goes by count and not by length. A scalar of length 0 has count 1 and stops the
    // skipping, while an array of zero-length elements has count 0 and is passed over. A bad
    // descriptor answers 1, as at the end of a list, and leaves its type code, 9, in the item.
    Case cases[] = {
        {"empty array then type 2", CallBuilder().array(TVKRMD_TYPE_INT4, data, 0).more(), 0, 2, 1, 2},
        {"empty section then type 2", CallBuilder().section(TVKRMD_TYPE_INT4, data, {{1, 0, 4}}).more(), 0, 2, 1, 2},
        {"type 1, no part pending", CallBuilder(), 1, 1, 1, 1},
        {"type 1, parts pending", CallBuilder(), 2, 0, 0, 1},
        {"empty arrays then type 1", CallBuilder().array(TVKRMD_TYPE_INT4, data, 0).char_array("", 0, 0), 0, 1, 1, 1},
        {"an item follows", CallBuilder().array(TVKRMD_TYPE_INT4, data, 0).ref(TVKRMD_TYPE_INT4, data), 0, 0, 0, 9},
        {"a scalar is never empty", CallBuilder().chars("", 0), 0, 0, 0, 56},
        {"zero-length character elements", CallBuilder().char_array("abc", 3, 0).ref(TVKRMD_TYPE_REAL8, data), 0, 0, 0, 48},
        {"bad descriptor", CallBuilder().item(9, 12), 0, 1, 1, 9},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.builder.end();
        const DescCursor start = desc_cursor(k.builder.d(), k.builder.a());
        EXPECT_EQ(for__desc_at_end(start, k.parts_left), k.at_end);

        // Skipping works through a pointer and may move the cursor, so it gets a copy of its own.
        DescCursor c = start;
        IoItem item;
        EXPECT_EQ(for__desc_skip_empty(&c, &item, k.parts_left), k.skip);
        EXPECT_EQ(item.type_code, k.skipped_to);
        // Leaves out the case with parts pending, which also returns 0 but whose item is the
        // terminator and has no elements.
        if (k.skip == 0 && k.skipped_to > 2) {
            EXPECT_GT(item.count, 0);
        }
    }

    // The look-ahead works on a copy: the cursor does not move.
    CallBuilder b;
    b.array(TVKRMD_TYPE_INT4, data, 0).more();
    DescCursor c = desc_cursor(b.d(), b.a());
    ASSERT_EQ(for__desc_at_end(c, 0), 2);
    EXPECT_EQ(c.desc, b.d());
    EXPECT_EQ(c.args, b.a());
}

// The call interface's worked examples parse to the items they describe.
TEST(DescItem, WorkedExamples) {
    {   // PRINT *, 'X =', N
        static const char x_eq[] = "X =";
        int32_t n = 42;
        const signed char desc[] = {56, 4, 9, 3, 1, 0};
        // The text brings its length before its address; the integer brings only an address, since
        // its type fixes the size.
        const uint32_t args[] = {3, ADDRESS_WORDS(x_eq), ADDRESS_WORDS(&n)};
        DescCursor c = desc_cursor(desc, args);
        IoItem item;
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        EXPECT_EQ(item.type_code, 56);
        EXPECT_EQ(item.address, x_eq);
        EXPECT_EQ(item.byte_length, 3);
        EXPECT_EQ(item.elem_length, 3);
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        EXPECT_EQ(item.type_code, 9);
        EXPECT_EQ(item.address, reinterpret_cast<char *>(&n));
        EXPECT_EQ(item.elem_length, 4);
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        EXPECT_EQ(item.type_code, 1);
        // The cursor rests on the {1, 0} pair after two items of two bytes, with all argument
        // words used up.
        EXPECT_EQ(c.desc, desc + 4);
        EXPECT_EQ(c.args, args + std::size(args));
    }
    {   // WRITE (C, FMT) X: the internal file, then the REAL*8
        char cbuf[12];
        double x = 1.5;
        const signed char desc[] = {56, 4, 48, 3, 1, 0};
        const uint32_t args[] = {12, ADDRESS_WORDS(cbuf), ADDRESS_WORDS(&x)};
        DescCursor c = desc_cursor(desc, args);
        IoItem item;
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        // The internal file is an ordinary character item at the front of the stream, so it must
        // be taken off before the list items.
        EXPECT_EQ(item.address, cbuf);
        EXPECT_EQ(item.elem_length, 12);
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        EXPECT_EQ(item.type_code, 48);
        EXPECT_EQ(item.address, reinterpret_cast<char *>(&x));
        EXPECT_EQ(item.byte_length, 8);
        EXPECT_EQ(item.parts, 1);
    }
    {   // A list that continues: the entry call's items end with {2,0}, the
        // _xmit call carries the rest on streams of its own.
        int32_t a = 1, b = 2;
        CallBuilder first, second;
        first.ref(TVKRMD_TYPE_INT4, &a).more();
        second.ref(TVKRMD_TYPE_INT4, &b).end();
        std::vector<int32_t *> seen;
        // The loop goes over pointers, which lets the check below tell the two builders apart by
        // address.
        for (const CallBuilder *call : {&first, &second}) {
            DescCursor c = desc_cursor(call->d(), call->a());
            // Declared outside the inner loop so that the terminator's code can still be checked
            // after the break.
            IoItem item;
            for (;;) {
                ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
                if (type_ends_call(item.type_code) || type_ends_list(item.type_code)) break;
                seen.push_back(reinterpret_cast<int32_t *>(item.address));
            }
            EXPECT_EQ(item.type_code, call == &first ? 2 : 1);
        }
        // Compares addresses, not values, to show that both variables were found in list order
        // across the two calls.
        EXPECT_EQ(seen, (std::vector<int32_t *>{&a, &b}));
    }
}

}  // namespace
}  // namespace tvkrmd::rtl
