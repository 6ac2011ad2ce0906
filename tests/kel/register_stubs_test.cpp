// The register routines of the string kernel as compiled code calls them on
// 32-bit Windows: operands in ESI, ECX, EDI and EAX (and the pad character
// on the machine stack), the exported stub called, the result read from
// EAX. Each case runs the C kernel on one copy of a workspace and the
// export on another: the results and the workspaces must agree, and every
// register the routine does not return must come back unchanged.
#include <gtest/gtest.h>

#if defined(_WIN32) && defined(__i386__)
#include <cstring>
#include <functional>

#include "support/register_call.hpp"
#include "tvkrmd/kel.h"

namespace {

using tvkrmd::test::dll_export;
using tvkrmd::test::register_call;
using tvkrmd::test::RegisterCall;

// Two fresh workspaces hold the same bytes, so any later difference comes from the routines. All
// members are byte arrays, which leaves no padding to upset the memcmp of the whole struct. The
// text in s is 60 characters long, the length the searches pass.
struct Workspace {
    char s[64] = "AB   ABC the quick brown fox jumps over the lazy dog 0123456";
    char d[64] = "AB   ABD the QUICK brown fox jumped over the lazy cat 98765";
    uint8_t table[256] = {};
    // Bits 30, 31 and 32 are set, so the field cases cross a 32-bit boundary. Six bits from 27
    // give 0x38, and four bits from 30 give 7.
    unsigned char bits[8] = {0x00, 0x00, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x00};
    Workspace() {
        // Lower-case letters get 0x01, blanks 0x02 and everything else 0. The translation case
        // uses the same array as its table, so there it stores these class values as bytes.
        for (int c = 0; c < 256; ++c) table[c] = uint8_t((c >= 'a' && c <= 'z') ? 0x01 : (c == ' ' ? 0x02 : 0));
    }
};

// The cast loses nothing, because pointers have 32 bits on the target this file is compiled for.
uint32_t word(const void *p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// One case describes the same operation twice: kernel calls the C function directly, while load
// puts the equivalent operands into registers. Each gets its own workspace, so load must take its
// addresses from the one passed to it.
struct KelCase {
    const char *entry;
    bool returns;  // false: EAX is kept as well
    // For a routine without a result the lambda returns 0, which is then ignored.
    std::function<int32_t(Workspace &)> kernel;
    std::function<void(Workspace &, RegisterCall &)> load;
};

// Most cases pass the first string or the source in ESI, the length in ECX and the second string
// or the destination in EDI, with EAX for a further operand. Field extraction differs: base in
// EAX, offset in ECX, length in ESI. The second move overlaps itself, shifting 30 bytes up by 5.
// The substring at s + 39 is " the", which already occurs at index 8, so the search must return
// the earlier one.
const KelCase kCases[] = {
    {"_KelMove", true, [](Workspace &w) { return _KelMove(w.d + 3, 20, w.s + 1); },
     [](Workspace &w, RegisterCall &r) { r.edi = word(w.d + 3), r.ecx = 20, r.esi = word(w.s + 1); }},
    {"_KelMove", true, [](Workspace &w) { return _KelMove(w.s + 7, 30, w.s + 2); },
     [](Workspace &w, RegisterCall &r) { r.edi = word(w.s + 7), r.ecx = 30, r.esi = word(w.s + 2); }},
    {"_KelMoveMinimum", true, [](Workspace &w) { return _KelMoveMinimum(w.d, 10, w.s + 9, 4); },
     [](Workspace &w, RegisterCall &r) { r.edi = word(w.d), r.ecx = 10, r.esi = word(w.s + 9), r.eax = 4; }},
    {"_KelFill", false, [](Workspace &w) { return _KelFill(w.d + 1, 9, int32_t(0xABCD0078)), 0; },
     [](Workspace &w, RegisterCall &r) { r.edi = word(w.d + 1), r.ecx = 9, r.eax = 0xABCD0078; }},
    {"_KelZero", false, [](Workspace &w) { return _KelZero(w.d + 2, 7), 0; },
     [](Workspace &w, RegisterCall &r) { r.edi = word(w.d + 2), r.ecx = 7; }},
    {"_KelStringCompareEql", true, [](Workspace &w) { return _KelStringCompareEql(w.s, 5, w.d, 5); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 5, r.edi = word(w.d), r.eax = 5; }},
    {"_KelStringCompareEqlPadded", true, [](Workspace &w) { return _KelStringCompareEqlPadded(w.s, 2, w.d, 5, ' '); },
     [](Workspace &w, RegisterCall &r) {
         // The pad character travels on the stack because the four operand registers are taken.
         // Padded with blanks, "AB" equals the five characters "AB   ".
         r.esi = word(w.s), r.ecx = 2, r.edi = word(w.d), r.eax = 5, r.stack[0] = ' ';
     }},
    {"_KelStringCompareEqlPadded", true, [](Workspace &w) { return _KelStringCompareEqlPadded(w.s, 2, w.d, 5, 'X'); },
     [](Workspace &w, RegisterCall &r) {
         // The same operands with 'X' as the pad compare unequal, so a stub that ignored the stack
         // operand would fail one of the two cases.
         r.esi = word(w.s), r.ecx = 2, r.edi = word(w.d), r.eax = 5, r.stack[0] = 'X';
     }},
    {"_KelStringCompareLss", true, [](Workspace &w) { return _KelStringCompareLss(w.s + 5, 2, w.s + 5, 3); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s + 5), r.ecx = 2, r.edi = word(w.s + 5), r.eax = 3; }},
    {"_KelStringCompareLeqPadded", true, [](Workspace &w) { return _KelStringCompareLeqPadded(w.d, 8, w.s, 3, ' '); },
     [](Workspace &w, RegisterCall &r) {
         // Here the second string is the shorter one: "AB " is padded to 8 and compared with "AB
         // ABD", which differs at index 5.
         r.esi = word(w.d), r.ecx = 8, r.edi = word(w.s), r.eax = 3, r.stack[0] = ' ';
     }},
    {"_KelStringCompareLssSameLen", true, [](Workspace &w) { return _KelStringCompareLssSameLen(w.s, 8, w.d); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 8, r.edi = word(w.d); }},
    {"_KelStringIndex", true, [](Workspace &w) { return _KelStringIndex(w.s, 60, w.s + 39, 4); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 60, r.edi = word(w.s + 39), r.eax = 4; }},
    {"_KelStringIndexChar", true, [](Workspace &w) { return _KelStringIndexChar(w.s, 60, 'q'); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 60, r.edi = 'q'; }},
    {"_KelStringSearch", true, [](Workspace &w) { return _KelStringSearch(w.s, 60, "zyx", 3); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 60, r.edi = word("zyx"), r.eax = 3; }},
    {"_KelStringSearchMask", true, [](Workspace &w) { return _KelStringSearchMask(w.s, 60, w.table, 0x01); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 60, r.edi = word(w.table), r.eax = 0x01; }},
    {"_KelStringVerify", true, [](Workspace &w) { return _KelStringVerify(w.s, 60, "AB ", 3); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s), r.ecx = 60, r.edi = word("AB "), r.eax = 3; }},
    {"_KelStringVerifyChar", true, [](Workspace &w) { return _KelStringVerifyChar(w.s + 2, 10, ' '); },
     [](Workspace &w, RegisterCall &r) { r.esi = word(w.s + 2), r.ecx = 10, r.edi = ' '; }},
    {"_KelStringTranslate", true, [](Workspace &w) { return _KelStringTranslate(w.d, 40, w.s + 8, w.table); },
     [](Workspace &w, RegisterCall &r) {
         r.edi = word(w.d), r.ecx = 40, r.esi = word(w.s + 8), r.eax = word(w.table);
     }},
    {"_KelFieldExtractSigned", true, [](Workspace &w) { return _KelFieldExtractSigned(w.bits, 30, 4); },
     [](Workspace &w, RegisterCall &r) { r.eax = word(w.bits), r.ecx = 30, r.esi = 4; }},
    {"_KelFieldExtractUnsigned", true, [](Workspace &w) { return int32_t(_KelFieldExtractUnsigned(w.bits, 27, 6)); },
     [](Workspace &w, RegisterCall &r) { r.eax = word(w.bits), r.ecx = 27, r.esi = 6; }},
};

TEST(KelRegisterStubs, TakeTheirOperandsInRegistersAndKeepTheRest) {
    int index = 0;
    for (const KelCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << index++ << ": " << c.entry);
        const void *entry = dll_export(TVKRMD_SHARED_LIBRARY, c.entry);
        // A missing export ends the test here, before the call through a null pointer.
        ASSERT_NE(entry, nullptr);
        Workspace by_kernel, by_stub;
        const int32_t expected = c.kernel(by_kernel);

        RegisterCall r{};
        // Distinct markers go in first and load then overwrites only the operand registers. A
        // register that is not an operand thus still has a known value to check, such as EAX for
        // _KelZero.
        r.eax = 0xA1A1A1A1, r.ebx = 0xB2B2B2B2, r.ecx = 0xC3C3C3C3, r.edx = 0xD4D4D4D4;
        r.esi = 0x5E5E5E5E, r.edi = 0x6F6F6F6F, r.ebp = 0x7A7A7A7A;
        c.load(by_stub, r);
        // The copy is taken after load and before the call, since register_call writes the final
        // registers back into r.
        const RegisterCall before = r;
        register_call(entry, r);

        if (c.returns) EXPECT_EQ(int32_t(r.eax), expected);
        else EXPECT_EQ(r.eax, before.eax);
        EXPECT_EQ(r.ebx, before.ebx);
        // Operand registers must be preserved too: after the first move ECX must still be 20, and
        // not a counter that has run down to 0.
        EXPECT_EQ(r.ecx, before.ecx);
        EXPECT_EQ(r.edx, before.edx);
        EXPECT_EQ(r.esi, before.esi);
        EXPECT_EQ(r.edi, before.edi);
        EXPECT_EQ(r.ebp, before.ebp);
        // This covers the whole workspace, so a store outside the destination shows as well.
        EXPECT_EQ(std::memcmp(&by_kernel, &by_stub, sizeof by_kernel), 0) << "the bytes written differ";
    }
}

}  // namespace

#endif
