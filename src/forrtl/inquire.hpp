// INQUIRE: the keyword list collected into an inquiry block
// (for__inquire_keywords), the answers shared with other code
// (for__inquire_common, for_common_inquire.cpp) and the statement itself
// with the rest of its answers (for_inquire.cpp).
#pragma once
#include <cstdint>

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
