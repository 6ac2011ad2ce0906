// The inquiry block: the keyword list of INQUIRE collected into one answer
// slot per keyword, the stores of answers into the program's variables, and
// the answers that do not depend on the statement's own table (EXIST,
// NEXTREC, OPENED, CONVERT, MODE, BINARY, SHARE, BLOCKSIZE, IOFOCUS).
#include <cstring>

#include "forrtl/data_types.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/inquire.hpp"

namespace tvkrmd::rtl {
namespace {

// Turns an INQUIRE argument list into stored answers in two stages. A table built at compile time
// maps each keyword code to a slot and a kind, and for__inquire_keywords uses it to record where
// an answer goes and its length or type. That must run first, because the store functions find
// their targets only through the filled block and do nothing for a slot whose address is null.
// for__inquire_common can therefore offer its answers without knowing which were asked for.
enum class Kind : uint8_t { None, InputText, Logical, Integer, Text };

// The kind decides whether the slot's length_or_type holds a byte length (InputText, Text) or a
// type code (Logical, Integer).
struct KeywordEntry {
    InquirySlot slot;
    Kind kind;
};

// Both bounds are inclusive. Codes 0 and 1 have table entries but are refused by the range check.
constexpr int32_t kFirstCode = 2;
constexpr int32_t kLastCode = 70;

// Keyword code -> slot and kind; codes not in the table are Kind::None.
struct KeywordTable {
    // Sized so that a code is its own index; a keyword with a code above 70 needs kLastCode raised
    // first.
    KeywordEntry entry[kLastCode + 1];
};

constexpr KeywordTable make_keyword_table() {
    KeywordTable t{};
    // Unused codes get kInquirySlots as their slot, so the kind must be tested before the slot is
    // used as an index.
    for (auto &e : t.entry) e = KeywordEntry{kInquirySlots, Kind::None};
    auto set = [&t](int32_t code, InquirySlot slot, Kind kind) { t.entry[code] = KeywordEntry{slot, kind}; };
    set(10, kInqDefaultFile, Kind::InputText);
    set(13, kInqFile, Kind::InputText);
    set(27, kInqExist, Kind::Logical);
    set(29, kInqNamed, Kind::Logical);
    set(31, kInqNextrec, Kind::Integer);
    set(33, kInqNumber, Kind::Integer);
    set(35, kInqOpened, Kind::Logical);
    set(21, kInqRecl, Kind::Integer);
    set(2, kInqAccess, Kind::Text);
    set(6, kInqBlank, Kind::Text);
    set(8, kInqCarriageControl, Kind::Text);
    set(52, kInqConvert, Kind::Text);
    set(37, kInqDirect, Kind::Text);
    set(15, kInqForm, Kind::Text);
    set(39, kInqFormatted, Kind::Text);
    set(41, kInqKeyed, Kind::Text);
    set(43, kInqName, Kind::Text);
    set(18, kInqOrganization, Kind::Text);
    set(23, kInqRecordType, Kind::Text);
    set(45, kInqSequential, Kind::Text);
    set(47, kInqUnformatted, Kind::Text);
    set(58, kInqAction, Kind::Text);
    set(59, kInqDelim, Kind::Text);
    set(60, kInqPad, Kind::Text);
    set(61, kInqPosition, Kind::Text);
    set(62, kInqRead, Kind::Text);
    set(63, kInqReadwrite, Kind::Text);
    set(64, kInqWrite, Kind::Text);
    set(50, kInqBlocksize, Kind::Integer);
    set(66, kInqIofocus, Kind::Logical);
    set(70, kInqBinary, Kind::Text);
    set(67, kInqMode, Kind::Text);
    set(68, kInqShare, Kind::Text);
    return t;
}

// Evaluated by the compiler, so a code outside the array stops the build instead of writing past
// the table.
constexpr KeywordTable kKeywords = make_keyword_table();

bool file_only_slot(InquirySlot slot) { return slot == kInqFile || slot == kInqDefaultFile || slot == kInqExist; }

// Width in bytes of an integer or logical answer variable; 0 for a type
// code that is neither.
uint32_t answer_width(int32_t type) {
    switch (type) {
    case kTypeInt1: case kTypeUInt1: case kTypeLogical1: return 1;
    case kTypeInt2: case kTypeUInt2: case kTypeLogical2: return 2;
    case kTypeInt4: case kTypeUInt4: case kTypeLogical4Alt: case kTypeLogical4: return 4;
    case kTypeInt8: case kTypeUInt8: case kTypeLogical8: return 8;
    default: return 0;
    }
}

// Narrows the value first and then copies exactly the variable's width, which works for either
// byte order and for an unaligned address. For example, -1 stored in a 2-byte variable writes two
// 0xFF bytes and leaves its neighbours alone.
void store_width(void *address, int32_t type, int64_t value) {
    const uint32_t width = answer_width(type);
    if (width == 0) TVKRMD_INTERNAL_CHECK_FAILED();
    const int8_t v1 = int8_t(value);
    const int16_t v2 = int16_t(value);
    const int32_t v4 = int32_t(value);
    const void *from = width == 1 ? static_cast<const void *>(&v1)
                       : width == 2 ? static_cast<const void *>(&v2)
                       : width == 4 ? static_cast<const void *>(&v4)
                                    : static_cast<const void *>(&value);
    std::memcpy(address, from, width);
}

// The convert field counts only when kConvert is set; its code 0 is then split by kBigEndian.
const char *convert_name(const Lub *lub) {
    if (!(lub->flags2 & f2::kConvert)) return "NATIVE";
    switch (lub->convert) {
    case 0: return (lub->flags2 & f2::kBigEndian) ? "BIG_ENDIAN" : "LITTLE_ENDIAN";
    case 1: return "ZEPG";
    case 2: return "ZEPD";
    case 3: return "IBM";
    case 4: return "CRAY";
    case 5: return "FDX";
    case 6: return "FGX";
    default: TVKRMD_INTERNAL_CHECK_FAILED();
    }
}

// Read-only is tested first and so wins if both flags are set; neither flag means READWRITE.
const char *action_name(const Lub *lub) {
    if (lub->flags1 & f1::kReadOnly) return "READ";
    if (lub->flags2 & f2::kActionWrite) return "WRITE";
    return "READWRITE";
}

const char *share_name(const Lub *lub) {
    // OPEN records SHARE='COMPAT' like DENYNONE; nothing sets a mark of its own.
    if (lub->flags3 & f3::kShareDenyNone) return "DENYNONE";
    if (lub->flags3 & f3::kShareDenyRead) return "DENYRD";
    if (lub->flags3 & f3::kShareDenyReadWrite) return "DENYRW";
    if (lub->flags3 & f3::kShareDenyWrite) return "DENYWR";
    return "UNKNOWN";
}

}  // namespace

status_t for__inquire_keywords(const signed char *desc, const uint32_t *args, InquiryBlock *block,
                               bool *only_file) {
    // A null address is the mark for a keyword that was not given, so every slot must be cleared
    // before the list is read.
    std::memset(block, 0, sizeof *block);
    *only_file = true;
    if (!desc) return kSuccess;
    DescCursor cursor = desc_cursor(desc, args);
    for (;;) {
        IoItem item;
        int32_t code = 0;
        if (status_t st = for__desc_item_kw(&cursor, &item, &code)) return st;
        // Must come before the code check: at a terminator the keyword code stays 0, which the
        // range test would refuse as invalid.
        if (type_ends_list(item.type_code) || type_ends_call(item.type_code)) return kSuccess;
        // The range tests come first to keep the table index in bounds. A refusal leaves the slots
        // of earlier keywords filled.
        if (code < kFirstCode || code > kLastCode || kKeywords.entry[code].kind == Kind::None)
            return kStatusInvalidArgument;
        // A keyword given twice overwrites its slot, so the last one counts.
        const KeywordEntry &k = kKeywords.entry[code];
        InquiryAnswer &a = block->slot[k.slot];
        a.address = item.address;
        if (k.kind == Kind::InputText && !is_character_type(item.type_code))
            a.length_or_type = int32_t(std::strlen(item.address));  // a NUL-terminated name
        else if (k.kind == Kind::InputText || k.kind == Kind::Text)
            a.length_or_type = int32_t(item.byte_length);
        else
            a.length_or_type = item.type_code;
        // One keyword outside FILE, DEFAULTFILE and EXIST clears the flag for good; an empty list
        // leaves it true.
        if (!file_only_slot(k.slot)) *only_file = false;
    }
}

// Fills the variable as Fortran character assignment does, with no terminating NUL: "UNKNOWN" in 4
// bytes becomes "UNKN", and "YES" in 5 bytes gets two trailing blanks.
void inquire_store_text(const InquiryBlock &block, InquirySlot slot, const char *text, uint32_t length) {
    const InquiryAnswer &a = block.slot[slot];
    if (!a.address || a.length_or_type <= 0) return;
    const uint32_t room = uint32_t(a.length_or_type);
    const uint32_t n = length < room ? length : room;
    char *to = static_cast<char *>(a.address);
    std::memcpy(to, text, n);
    std::memset(to + n, ' ', room - n);
}

void inquire_store_text(const InquiryBlock &block, InquirySlot slot, const char *text) {
    inquire_store_text(block, slot, text, uint32_t(std::strlen(text)));
}

// Only for slots of kind Integer or Logical, where length_or_type is a type code; in a text slot
// it would be a byte length.
void inquire_store_int(const InquiryBlock &block, InquirySlot slot, int32_t value) {
    const InquiryAnswer &a = block.slot[slot];
    if (a.address) store_width(a.address, a.length_or_type, value);
}

// True is 1 or -1 depending on the mode; -1 sets all bits at any variable width.
void inquire_store_logical(const InquiryBlock &block, InquirySlot slot, bool value, const InquiryMode &mode) {
    inquire_store_int(block, slot, value ? (mode.nonzero_true ? 1 : -1) : 0);
}

// The unit may be null unless the case is Connected, where it is dereferenced without a test.
status_t for__inquire_common(const Lub *lub, InquiryCase which, const InquiryBlock &block, bool exist,
                             const InquiryMode &mode) {
    const bool connected = which == InquiryCase::Connected;
    inquire_store_logical(block, kInqExist, exist, mode);
    inquire_store_logical(block, kInqOpened, connected, mode);
    int32_t nextrec = 0;
    // Tests the direct-access flag instead of the connection, since DEFINE FILE sets that flag on
    // a unit before it is connected. Other units answer 0.
    if (lub && which != InquiryCase::NoUnit && (lub->flags1 & f1::kDirect)) nextrec = lub->rec_number;
    inquire_store_int(block, kInqNextrec, nextrec);
    inquire_store_int(block, kInqBlocksize, connected ? int32_t(lub->blocksize) : 0);
    if (!connected) {
        for (InquirySlot s : {kInqConvert, kInqMode, kInqBinary, kInqShare}) inquire_store_text(block, s, "UNKNOWN");
        // IOFOCUS is a logical, so it cannot join the text loop; asking for it is an error only on
        // a connected unit.
        inquire_store_logical(block, kInqIofocus, false, mode);
        return kSuccess;
    }
    // From here the unit is connected. These answers are stored before the IOFOCUS test, so they
    // reach the program even when that test returns an error.
    inquire_store_text(block, kInqConvert, convert_name(lub));
    inquire_store_text(block, kInqMode, action_name(lub));
    inquire_store_text(block, kInqBinary, (lub->flags2 & f2::kBinary) ? "YES" : "NO");
    inquire_store_text(block, kInqShare, share_name(lub));
    // No unit of this library is a window.
    if (block.slot[kInqIofocus].address) return kStatusIofocusIllegal;
    return kSuccess;
}

}  // namespace tvkrmd::rtl
