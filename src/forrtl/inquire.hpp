// INQUIRE: the keyword list collected into an inquiry block
// (for__inquire_keywords), the answers shared with other code
// (for__inquire_common, for_common_inquire.cpp) and the statement itself
// with the rest of its answers (for_inquire.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "forrtl/arg_stream.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Slots of the inquiry block, one per keyword, in the block's order.
enum InquirySlot : uint8_t {
    kInqDefaultFile, kInqFile, kInqExist, kInqNamed, kInqNextrec, kInqNumber, kInqOpened, kInqRecl,
    kInqAccess, kInqBlank, kInqCarriageControl, kInqConvert, kInqDirect, kInqForm, kInqFormatted, kInqKeyed,
    kInqName, kInqOrganization, kInqRecordType, kInqSequential, kInqUnformatted, kInqAction, kInqDelim, kInqPad,
    kInqPosition, kInqRead, kInqReadwrite, kInqWrite, kInqBlocksize, kInqIofocus, kInqBinary, kInqMode, kInqShare,
    kInquirySlots
};

// One answer variable: a character answer or input text is (address,
// length); a numeric or logical answer is (address, type code). A slot
// whose keyword was not given has no address.
struct InquiryAnswer {
    void *address;
    int32_t length_or_type;
};

struct InquiryBlock {
    InquiryAnswer slot[kInquirySlots];
};

// The block as it arrives: 66 words, slot n in words 2n (the address) and
// 2n + 1 with 4-byte addresses; 16 bytes a slot with 8-byte addresses.
static_assert(kInquirySlots == 33, "inquiry block: 33 slots");
static_assert(sizeof(InquiryAnswer) == layout_bytes(8, 16) &&
                  offsetof(InquiryAnswer, length_or_type) == layout_bytes(4, 8),
              "inquiry block: a slot is an address and a 32-bit word");
static_assert(sizeof(InquiryBlock) == layout_bytes(4 * 66, 16 * 33), "inquiry block: 66 words");
#define TVKRMD_INQUIRY_WORD(slot_name, word)                                                        \
    static_assert(offsetof(InquiryBlock, slot[slot_name]) == layout_bytes(4 * (word), 8 * (word)), \
                  "inquiry block: " #slot_name " is word " #word)
TVKRMD_INQUIRY_WORD(kInqDefaultFile, 0);
TVKRMD_INQUIRY_WORD(kInqExist, 4);
TVKRMD_INQUIRY_WORD(kInqRecl, 14);
TVKRMD_INQUIRY_WORD(kInqAccess, 16);
TVKRMD_INQUIRY_WORD(kInqName, 32);
TVKRMD_INQUIRY_WORD(kInqUnformatted, 40);
TVKRMD_INQUIRY_WORD(kInqRead, 50);
TVKRMD_INQUIRY_WORD(kInqBlocksize, 56);
TVKRMD_INQUIRY_WORD(kInqIofocus, 58);
TVKRMD_INQUIRY_WORD(kInqBinary, 60);
TVKRMD_INQUIRY_WORD(kInqShare, 64);
#undef TVKRMD_INQUIRY_WORD

// How the answers are given: the unit's connection options, or the
// INQUIRE statement's own when no connected unit is involved.
struct InquiryMode {
    bool standard;      // "UNDEFINED" instead of "UNKNOWN" where the answer is unknown
    bool compat;        // compatibility mode
    bool nonzero_true;  // a true logical answer is 1, else -1
};

// The three cases of the answer table.
enum class InquiryCase : uint8_t { NoUnit, NotConnected, Connected };

// Fills *block (zeroed first) from the keyword list; *only_file is true when
// nothing but FILE, DEFAULTFILE and EXIST was asked. 0 or 48.
status_t for__inquire_keywords(const signed char *desc, const uint32_t *args, InquiryBlock *block,
                               bool *only_file);

// Stores EXIST, NEXTREC, OPENED, CONVERT, MODE, BINARY, SHARE, BLOCKSIZE
// and IOFOCUS. `lub` is null when there is no unit. 0 or a status (562 for
// IOFOCUS of a connected unit).
status_t for__inquire_common(const Lub *lub, InquiryCase which, const InquiryBlock &block, bool exist,
                             const InquiryMode &mode);

// Stores a character answer (blank-filled) when its keyword was given.
void inquire_store_text(const InquiryBlock &block, InquirySlot slot, const char *text, uint32_t length);
void inquire_store_text(const InquiryBlock &block, InquirySlot slot, const char *text);
// Stores a numeric answer in the width of the variable's type code.
void inquire_store_int(const InquiryBlock &block, InquirySlot slot, int32_t value);
// Stores a logical answer (0, or 1 / -1 by the mode).
void inquire_store_logical(const InquiryBlock &block, InquirySlot slot, bool value, const InquiryMode &mode);

}  // namespace tvkrmd::rtl
