// OPEN with hostile keyword lists: any keyword in any order and number,
// values of any length and content (names with NULs, blanks, "..", device
// names, names past the length limit), numbers where text belongs, any
// unit number. A connection that succeeds is closed again with
// STATUS='DELETE', so that the file system is left as found.
//
// Runs only inside the sandbox scripts/fuzz.sh sets up (a private mount
// namespace, every mount read-only but one tmpfs, an unprivileged user,
// no network): the names are hostile and some of them will be created.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "support/call_builder.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/open.h"

using tvkrmd::fuzz::Input;
using tvkrmd::test::CallBuilder;

namespace {

// Every keyword OPEN knows except USEROPEN (a routine the library calls).
constexpr int32_t kKeywords[] = {2,  4,  5,  6,  8,  10, 12, 13, 15, 18, 20, 21, 23, 25, 26, 43, 49,
                                 50, 51, 52, 54, 56, 58, 59, 60, 61, 65, 66, 67, 68, 69, 3,  7,  99};
constexpr int kKeywordCount = int(sizeof kKeywords / sizeof kKeywords[0]);

struct KeywordList {
    CallBuilder call;
    std::vector<std::string> texts;
    int64_t variable = 0;  // ASSOCIATEVARIABLE= storage

    explicit KeywordList(Input &in) {
        texts.reserve(16);
        const int n = in.range(0, 10);
        for (int i = 0; i < n; ++i) add_one(in);
        call.end();
    }
    // The value classes compiled code passes: numeric keywords always get
    // numbers; names and keywords with a value table get text (a numeric
    // value for those is a code the compiler chose, never the program's).
    static bool numeric_only(int32_t code) {
        return code == 20 || code == 21 || code == 25 || code == 49 || code == 50 || code == 51 ||
               (code >= 54 && code <= 56) || code == 65 || code == 66;
    }
    // Sizes come from their boundary values or stay small: a BLOCKSIZE near
    // 2 GB is a legitimate request the library grants, and a block that size
    // under the address sanitizer takes a second to obtain.
    static uint32_t number(Input &in, int32_t code) {
        static constexpr uint32_t kBoundaries[] = {0u, 1u, 2u, 511u, 512u, 513u, 65535u, 65536u,
                                                   0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFE00u};
        const uint32_t v = in.u32();
        if (code != 21 && code != 65 && code != 49 && code != 50 && code != 51) return v;
        return v & 0x80 ? kBoundaries[(v >> 8) % 12] : v % 70000;
    }
    static bool text_only(int32_t code) { return !numeric_only(code) && code != 3 && code != 7 && code != 99; }

    void add_one(Input &in) {
        const int32_t code = kKeywords[in.byte() % kKeywordCount];
        uint8_t form = in.byte();
        if (numeric_only(code)) form &= 0x1F;
        if (text_only(code)) form |= 0x40;
        if (code == 4 || code == 5) {
            call.keyword(form & 1 ? 11 : 9, 3, code, 0).addr(&variable);
        } else if (form < 0x30) {
            // A number by value; sometimes a typed one the keyword does not expect.
            call.keyword(form & 1 ? 9 : 7, 1, code, 0).word(number(in, code));
        } else {
            // Text: up to a NUL of the input, sometimes padded past the name limit.
            std::string value = in.text_until_nul();
            if (form > 0xF8) value.append(300, form == 0xFF ? ' ' : 'x');
            texts.push_back(value);
            const std::string &s = texts.back();
            call.keyword(56, 4, code, 0).text(s.data(), uint32_t(s.size()));
        }
    }
};

uint32_t control_word(uint8_t options) {
    uint32_t ctl = TVKRMD_CTL_IOSTAT;
    if (options & 1) ctl |= TVKRMD_CTL_COMPAT;
    if (options & 2) ctl |= TVKRMD_CTL_STANDARD;
    if (options & 4) ctl |= TVKRMD_CTL_WIDE_INTEGERS;
    if (options & 8) ctl |= TVKRMD_CTL_BLANK_ZERO;
    if (options & 16) ctl |= TVKRMD_CTL_BIG_ENDIAN;
    if (options & 32) ctl |= (uint32_t(options) << 8) & TVKRMD_CTL_CONVERT_MASK;
    return ctl;  // never TVKRMD_CTL_PROMPT_NAMES: it would wait on the console
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t options = in.byte();
    const uint8_t u = in.byte();
    const int32_t unit = u < 0xF0 ? int32_t(u) - 6 : int32_t(in.u32());
    KeywordList keywords(in);
    uintptr_t sb[3] = {0, 0, 0};
    if (for_open(sb, unit, control_word(options), keywords.call.d(), keywords.call.a()) != 0) return 0;
    static const char kDelete[] = "DELETE";
    CallBuilder close;
    close.keyword(56, 4, 12, 0).text(kDelete, 6).end();
    uintptr_t csb[3] = {0, 0, 0};
    for_close(csb, unit, TVKRMD_CTL_IOSTAT, close.d(), close.a());
    return 0;
}
