// Enumeration of array elements: sections of any rank up to 7 with positive,
// negative and mixed strides, empty sections, complex and character
// elements, the contiguous fast path, and the size checks of sections.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "forrtl/desc_item.hpp"
#include "support/call_builder.hpp"

namespace tvkrmd::rtl {
namespace {

using test::CallBuilder;
using Dim = CallBuilder::Dim;

// Builds a descriptor holding a single section item and parses it. Without a status pointer the
// parse itself must succeed; with one, the code goes to the caller, who must check it before
// reading the item.
IoItem parse_section(int type, const void *base, std::initializer_list<Dim> dims, status_t *status = nullptr) {
    CallBuilder b;
    b.section(type, base, dims).end();
    DescCursor c = desc_cursor(b.d(), b.a());
    IoItem item;
    status_t s = for__desc_item(&c, &item);
    if (status) *status = s;
    else EXPECT_EQ(s, kSuccess);
    return item;
}

// Runs the walk until it reports the end and records each element's distance from the section's
// base in visiting order. Descending strides therefore give negative offsets, and an empty section
// gives an empty vector.
std::vector<ptrdiff_t> walk_offsets(const IoItem &item) {
    std::vector<ptrdiff_t> out;
    ElementWalk w;
    walk_start(&w, item);
    char *e;
    while (walk_next(&w, &e)) out.push_back(e - static_cast<char *>(item.array.base));
    return out;
}

// Offsets computed independently: the linear element number decomposed into
// subscripts, first dimension fastest.
std::vector<ptrdiff_t> expected_offsets(const std::vector<Dim> &dims) {
    // Starting from 1 makes the product over no dimensions one element, while a single empty
    // dimension brings it to 0 for good.
    int64_t count = 1;
    // Widened before subtracting, because the distance between two 32-bit bounds can exceed 32
    // bits.
    for (const Dim &d : dims) count *= d.upper >= d.lower ? int64_t{d.upper} - d.lower + 1 : 0;
    std::vector<ptrdiff_t> out;
    for (int64_t k = 0; k < count; ++k) {
        // With dimensions 1:3 by 4 and 1:2 by 40, element 4 gives 4 % 3 = 1, so 4 bytes, then 4 /
        // 3 = 1 and 1 % 2 = 1, so 40 more: offset 44.
        int64_t rest = k, offset = 0;
        for (const Dim &d : dims) {
            // Cannot be zero or negative here: the outer loop is entered only when every dimension
            // holds at least one element.
            int64_t extent = int64_t{d.upper} - d.lower + 1;
            offset += (rest % extent) * d.stride;
            rest /= extent;
        }
        out.push_back(offset);
    }
    return out;
}

TEST(ArrayWalk, SectionsOfEveryShape) {
    alignas(16) static char storage[1 << 16];
    char *mid = storage + sizeof storage / 2;  // room on both sides for negative strides
    struct Case {
        const char *name;
        int type;
        std::vector<Dim> dims;
    };
    const Case cases[] = {
        {"rank 2, 1:3 x 1:2, strides 4 and 40", 9, {{1, 3, 4}, {1, 2, 40}}},
        {"negative stride", 48, {{1, 4, -8}}},
        {"lower bounds other than 1", 9, {{-2, 1, 4}, {10, 12, 16}}},
        {"mixed signs, rank 3", 7, {{1, 3, -2}, {0, 1, 12}, {5, 7, -24}}},
        {"rank 7", 5, {{1, 2, 1}, {1, 3, 2}, {0, 0, 99}, {1, 2, -6}, {-1, 0, 12}, {1, 1, 5}, {1, 3, -24}}},
        {"rank 7, every extent 2, contiguous", 9,
         {{1, 2, 4}, {1, 2, 8}, {1, 2, 16}, {1, 2, 32}, {1, 2, 64}, {1, 2, 128}, {1, 2, 256}}},
        {"zero stride repeats one element", 9, {{1, 3, 0}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CallBuilder b;
        b.item(k.type, 7).word(static_cast<uint32_t>(k.dims.size())).addr(mid);
        // Dimensions are appended one call at a time, the fastest-varying first, after the rank
        // word and the base address.
        for (const Dim &d : k.dims) b.dimensions({d});
        b.end();
        DescCursor c = desc_cursor(b.d(), b.a());
        IoItem item;
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        // The parser must consume exactly the item's argument words: one for the rank, the address
        // (one word or two, by pointer size) and three per dimension. Rank 2 takes 9 words with
        // 64-bit pointers and 8 with 32-bit ones.
        EXPECT_EQ(c.args - b.a(), static_cast<ptrdiff_t>(1 + sizeof(void *) / 4 + 3 * k.dims.size()));
        EXPECT_EQ(item.array.rank, static_cast<int32_t>(k.dims.size()));
        EXPECT_EQ(item.array.base, mid);
        for (size_t d = 0; d < k.dims.size(); ++d) {
            EXPECT_EQ(item.array.dims[d].lower, k.dims[d].lower);
            EXPECT_EQ(item.array.dims[d].upper, k.dims[d].upper);
            EXPECT_EQ(item.array.dims[d].stride, k.dims[d].stride);
        }
        std::vector<ptrdiff_t> want = expected_offsets(k.dims);
        EXPECT_EQ(item.count, static_cast<int64_t>(want.size()));
        EXPECT_EQ(item.byte_length, item.count * type_size(k.type));
        // Compares order as well as content, so a walk that reaches the right elements in the
        // wrong sequence fails.
        EXPECT_EQ(walk_offsets(item), want);
    }
}

TEST(ArrayWalk, SpecimenSectionAddresses) {
    alignas(16) char storage[64] = {};
    IoItem item = parse_section(9, storage, {{1, 3, 4}, {1, 2, 40}});
    EXPECT_EQ(item.count, 6);
    EXPECT_EQ(walk_offsets(item), (std::vector<ptrdiff_t>{0, 4, 8, 40, 44, 48}));
    char *start;
    int64_t bytes;
    // The three elements of a column end at byte 12 but the next column starts at 40, so the
    // section can't be handed over as one block.
    EXPECT_FALSE(item_block(item, &start, &bytes));
}

// The walk's subscripts must belong to the element just returned and count from the declared lower
// bounds, not from 0 or 1.
TEST(ArrayWalk, WalkExposesSubscripts) {
    alignas(16) char storage[256] = {};
    IoItem item = parse_section(9, storage, {{0, 1, 4}, {-1, 0, 8}});
    ElementWalk w;
    walk_start(&w, item);
    char *e;
    std::vector<std::pair<int, int>> seen;
    while (walk_next(&w, &e)) seen.emplace_back(w.subscripts[0], w.subscripts[1]);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, -1}, {1, -1}, {0, 0}, {1, 0}}));

    int32_t subscripts[2] = {0, -1};
    // The first pair is entered by hand because the index function advances before the body runs;
    // it steps the array in place and returns false once it wraps around.
    std::vector<std::pair<int, int>> stepped{{0, -1}};
    while (for__array_next_index(0, subscripts, item.array)) stepped.emplace_back(subscripts[0], subscripts[1]);
    EXPECT_EQ(stepped, seen);
    EXPECT_EQ(subscripts[0], 0);  // back at the lower bounds after the last
    EXPECT_EQ(subscripts[1], -1);
    // Starting at the second dimension leaves the first alone.
    int32_t outer[2] = {1, -1};
    // Only the second subscript moves, from -1 to its upper bound 0, so there is still an element
    // to visit and the result is true.
    EXPECT_TRUE(for__array_next_index(1, outer, item.array));
    EXPECT_EQ(outer[0], 1);
    EXPECT_EQ(outer[1], 0);
}

TEST(ArrayWalk, EmptySectionsTransferNothing) {
    alignas(16) char storage[64] = {};
    struct Case {
        const char *name;
        std::vector<Dim> dims;
    };
    // Emptiness has to win over the size checks, wherever the empty dimension stands. In the third
    // case the two large extents of 2^32 alone would multiply to 2^64, yet the section is valid
    // and has no elements.
    const Case cases[] = {
        {"upper one below lower", {{1, 0, 4}}},
        {"negative extent", {{5, 1, 4}}},
        {"one empty dimension among large ones", {{INT_MIN, INT_MAX, 4}, {3, -3, 4}, {INT_MIN, INT_MAX, 1}}},
        {"empty last dimension", {{1, 3, 4}, {1, 3, 12}, {2, 1, 36}}},
        {"extreme bounds, empty", {{INT_MAX, INT_MIN, 4}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CallBuilder b;
        b.item(9, 7).word(static_cast<uint32_t>(k.dims.size())).addr(storage);
        for (const Dim &d : k.dims) b.dimensions({d});
        b.end();
        DescCursor c = desc_cursor(b.d(), b.a());
        IoItem item;
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        EXPECT_EQ(item.count, 0);
        EXPECT_EQ(item.byte_length, 0);
        EXPECT_TRUE(walk_offsets(item).empty());
        ElementWalk w;
        walk_start(&w, item);
        // The walk by parts must be finished from the start too, before any step is taken.
        EXPECT_EQ(walk_parts_left(w), 0);
        char *p;
        EXPECT_FALSE(walk_next_part(&w, &p));
    }
}

// No dimensions means an element count of 1, not 0, so a scalar described this way is still
// visited once, at its base.
TEST(ArrayWalk, RankZeroIsOneElement) {
    double x = 0;
    IoItem item = parse_section(48, &x, {});
    EXPECT_EQ(item.count, 1);
    EXPECT_EQ(item.byte_length, 8);
    EXPECT_EQ(walk_offsets(item), (std::vector<ptrdiff_t>{0}));
}

TEST(ArrayWalk, ComplexAndCharacterSections) {
    alignas(16) char storage[256] = {};
    {   // COMPLEX*8, every other element: two parts per element, real part first.
        IoItem item = parse_section(28, storage, {{1, 3, 16}});
        EXPECT_EQ(item.count, 3);
        // For complex types the element length is that of one part, while the element size covers
        // both; the stride is measured between whole elements.
        EXPECT_EQ(item.elem_length, 4);
        EXPECT_EQ(item.elem_size, 8);
        EXPECT_EQ(item.byte_length, 24);  // all the bytes of the three elements
        ElementWalk w;
        walk_start(&w, item);
        EXPECT_EQ(walk_parts_left(w), 6);
        std::vector<ptrdiff_t> parts;
        char *p;
        while (walk_next_part(&w, &p)) parts.push_back(p - storage);
        EXPECT_EQ(parts, (std::vector<ptrdiff_t>{0, 4, 16, 20, 32, 36}));
    }
    {   // COMPLEX*16 by descending stride.
        IoItem item = parse_section(40, storage + 64, {{1, 2, -32}});
        std::vector<ptrdiff_t> parts;
        ElementWalk w;
        walk_start(&w, item);
        char *p;
        while (walk_next_part(&w, &p)) parts.push_back(p - storage);
        // A negative stride reverses the elements but not their parts: the element at 64 comes
        // before the one at 32, and in each the real part still precedes the imaginary one 8 bytes
        // on.
        EXPECT_EQ(parts, (std::vector<ptrdiff_t>{64, 72, 32, 40}));
    }
    {   // CHARACTER*5 elements 10 bytes apart, two rows.
        CallBuilder b;
        b.char_section(storage, 5, {{1, 2, 10}, {1, 2, 100}}).end();
        DescCursor c = desc_cursor(b.d(), b.a());
        IoItem item;
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        EXPECT_EQ(item.count, 4);
        EXPECT_EQ(item.elem_length, 5);
        // Four elements of 5 characters; the gaps between them are not counted.
        EXPECT_EQ(item.byte_length, 20);
        EXPECT_EQ(walk_offsets(item), (std::vector<ptrdiff_t>{0, 10, 100, 110}));
    }
}

TEST(ArrayWalk, ContiguousSectionsAreOneBlock) {
    alignas(16) char storage[1024] = {};
    struct Case {
        const char *name;
        int type;
        std::vector<Dim> dims;
        bool contiguous;
    };
    // A section is one block when each dimension of more than one element has a stride equal to
    // the bytes spanned by those before it. For the 3x4 array that is 4, then 3 * 4 = 12.
    // Dimensions of extent 1 are passed over, so their stride, even 999 or a negative one, has no
    // effect.
    const Case cases[] = {
        {"whole 3x4 INTEGER*4 array", 9, {{1, 3, 4}, {1, 4, 12}}, true},
        {"lower bounds do not matter", 9, {{0, 2, 4}, {-5, -2, 12}}, true},
        {"an extent of 1 has any stride", 9, {{1, 3, 4}, {7, 7, 999}, {1, 2, 12}}, true},
        {"one element", 48, {{4, 4, -8}}, true},
        {"COMPLEX*16 whole array", 40, {{1, 4, 16}}, true},
        {"every other element", 9, {{1, 3, 8}}, false},
        {"descending", 9, {{1, 3, -4}}, false},
        {"gap between columns", 9, {{1, 3, 4}, {1, 2, 16}}, false},
        {"complex by part size", 28, {{1, 3, 4}}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CallBuilder b;
        char *base = storage + 512;
        b.item(k.type, 7).word(static_cast<uint32_t>(k.dims.size())).addr(base);
        for (const Dim &d : k.dims) b.dimensions({d});
        b.end();
        DescCursor c = desc_cursor(b.d(), b.a());
        IoItem item;
        ASSERT_EQ(for__desc_item(&c, &item), kSuccess);
        char *start = nullptr;
        int64_t bytes = 0;
        ASSERT_EQ(item_block(item, &start, &bytes), k.contiguous);
        // After a refusal the start and length are not examined; the remaining checks apply to
        // blocks only.
        if (!k.contiguous) continue;
        EXPECT_EQ(start, base);
        EXPECT_EQ(bytes, item.count * item.elem_size);
        // The block holds exactly the elements the walk visits, in order.
        std::vector<ptrdiff_t> want;
        for (int64_t i = 0; i < item.count; ++i) want.push_back(i * item.elem_size);
        EXPECT_EQ(walk_offsets(item), want);
    }
}

TEST(ArrayWalk, ImpossibleSizesAreRefused) {
    alignas(16) char storage[16] = {};
    struct Case {
        const char *name;
        int type;
        std::vector<Dim> dims;
    };
    // Each case breaks a different limit. The third has 2^32 * 2^30 = 2^62 elements, which fits 64
    // bits, but at 16 bytes each makes 2^66 bytes. The fourth has only 2^33 elements, but its
    // strides of -2^31 put the last one 2^63 bytes below the base. Zero strides in the third keep
    // its address span out of the matter.
    const Case cases[] = {
        {"element count beyond 64 bits", 5, {{INT_MIN, INT_MAX, 1}, {INT_MIN, INT_MAX, 1}, {INT_MIN, INT_MAX, 1}}},
        {"rank 7 of 2^31 each", 5,
         {{1, INT_MAX, 1}, {1, INT_MAX, 1}, {1, INT_MAX, 1}, {1, INT_MAX, 1}, {1, INT_MAX, 1}, {1, INT_MAX, 1},
          {1, INT_MAX, 1}}},
        {"bytes beyond a pointer's reach", 40, {{INT_MIN, INT_MAX, 0}, {1, 1 << 30, 0}}},
        {"address span beyond a pointer's reach", 5, {{INT_MIN, INT_MAX, INT_MIN}, {1, 2, INT_MIN}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CallBuilder b;
        b.item(k.type, 7).word(static_cast<uint32_t>(k.dims.size())).addr(storage);
        for (const Dim &d : k.dims) b.dimensions({d});
        b.end();
        DescCursor c = desc_cursor(b.d(), b.a());
        IoItem item;
        EXPECT_EQ(for__desc_item(&c, &item), 0xC0000030u);
        // A refused item leaves both cursor positions where they were, so neither descriptor nor
        // arguments count as consumed.
        EXPECT_EQ(c.desc, b.d());
        EXPECT_EQ(c.args, b.a());
    }
    // Large but representable on a 64-bit host: accepted, nothing is
    // touched by parsing. Its 2^32 bytes are beyond a 32-bit address space.
    status_t s;
    // The status is taken here because the expected outcome depends on the pointer size. The zero
    // stride of the second dimension multiplies the count by 1000 without widening the range of
    // addresses.
    IoItem big = parse_section(5, storage, {{INT_MIN, INT_MAX, 1}, {1, 1000, 0}}, &s);
    if (sizeof(void *) == 8) {
        EXPECT_EQ(s, kSuccess);
        EXPECT_EQ(big.count, int64_t{1000} << 32);
    } else {
        EXPECT_EQ(s, 0xC0000030u);
    }
}

}  // namespace
}  // namespace tvkrmd::rtl
