// The OPEN statement: the entry, the keyword list, the keyword value
// tables, a second OPEN of a connected unit, and the CONVERT option.
#include <cstdio>
#include <cstring>

#include "forrtl/close.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "forrtl/stmt_frame.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/open.h"

namespace tvkrmd::rtl {
namespace {


// ------------------------------------------------------ value tables --

struct KeywordValue {
    const char *text;
    // Length without the terminating NUL, so for__keyword_lookup can reject an entry by length
    // before it compares any characters.
    uint8_t length;
    uint8_t code;
};

// sizeof a string literal counts its NUL, hence the minus one: KV("KEYED", 4) yields length 5. The
// argument must be a literal, since a pointer would give the pointer's size.
#define KV(text, code) {text, sizeof(text) - 1, code}
constexpr KeywordValue kAccessValues[] = {KV("SEQUENTIAL", 1), KV("DIRECT", 2), KV("APPEND", 3), KV("KEYED", 4)};
constexpr KeywordValue kBlankValues[] = {KV("ZERO", 1), KV("NULL", 2)};
constexpr KeywordValue kCarriageValues[] = {KV("FORTRAN", 1), KV("LIST", 2), KV("NONE", 3)};
// SAVE and KEEP share code 1, so after the lookup the two spellings can't be told apart.
constexpr KeywordValue kDisposeValues[] = {KV("SAVE", 1),          KV("KEEP", 1),         KV("DELETE", 2),
                                           KV("PRINT", 3),         KV("SUBMIT", 4),       KV("PRINT/DELETE", 5),
                                           KV("SUBMIT/DELETE", 6)};
// The text BINARY gives 4. Code 3 can arrive only as a numeric value, and request_file_kind treats
// both alike.
constexpr KeywordValue kFormValues[] = {KV("FORMATTED", 1), KV("UNFORMATTED", 2), KV("BINARY", 4)};
constexpr KeywordValue kOrganizationValues[] = {KV("SEQUENTIAL", 1), KV("RELATIVE", 2), KV("INDEXED", 3)};
// Codes are written out per entry and don't follow table order (STREAM_CR is 7, STREAM_LF is 6),
// so entries may be moved but not renumbered.
constexpr KeywordValue kRecordTypeValues[] = {KV("FIXED", 1),  KV("VARIABLE", 2),  KV("SEGMENTED", 3),
                                              KV("STREAM", 5), KV("STREAM_CR", 7), KV("STREAM_LF", 6)};
constexpr KeywordValue kStatusValues[] = {KV("OLD", 1), KV("NEW", 2), KV("SCRATCH", 3), KV("UNKNOWN", 4),
                                          KV("REPLACE", 5)};
// These codes are the case labels of the switch in for__open_convert. They differ from the values
// that switch stores in lub->convert, so the two numberings must not be mixed.
constexpr KeywordValue kConvertValues[] = {KV("BIG_ENDIAN", 1), KV("LITTLE_ENDIAN", 2), KV("ZEPD", 3),
                                           KV("ZEPG", 4),       KV("CRAY", 6),          KV("IBM", 5),
                                           KV("FDX", 7),        KV("FGX", 8),           KV("NATIVE", 9)};
constexpr KeywordValue kActionValues[] = {KV("READ", 1), KV("READWRITE", 2), KV("WRITE", 3)};
constexpr KeywordValue kDelimValues[] = {KV("APOSTROPHE", 1), KV("NONE", 2), KV("QUOTE", 3)};
constexpr KeywordValue kPadValues[] = {KV("NO", 1), KV("YES", 2)};
constexpr KeywordValue kPositionValues[] = {KV("APPEND", 1), KV("ASIS", 2), KV("REWIND", 3)};
constexpr KeywordValue kShareValues[] = {KV("COMPAT", 1), KV("DENYNONE", 2), KV("DENYRD", 3), KV("DENYRW", 4),
                                         KV("DENYWR", 5)};
#undef KV

struct ValueTable {
    const KeywordValue *entries;
    int count;
};

// Takes the array by reference so that N is deduced; a table can grow without a separate count to
// keep in step.
template <int N>
constexpr ValueTable table(const KeywordValue (&entries)[N]) {
    return ValueTable{entries, N};
}

// The value table of a coded keyword; count 0 for keywords without one.
ValueTable value_table(int32_t keyword) {
    // The keywords listed here must be the same as those in coded_field. One that had a field but
    // no table would reach the internal check in for__keyword_lookup as soon as a program gave it
    // a text value.
    switch (keyword) {
    case kw::kAccess: return table(kAccessValues);
    case kw::kBlank: return table(kBlankValues);
    case kw::kCarriageControl: return table(kCarriageValues);
    case kw::kDispose: return table(kDisposeValues);
    case kw::kForm: return table(kFormValues);
    case kw::kOrganization: return table(kOrganizationValues);
    case kw::kRecordType: return table(kRecordTypeValues);
    case kw::kStatus: return table(kStatusValues);
    case kw::kConvert: return table(kConvertValues);
    case kw::kAction: return table(kActionValues);
    // MODE takes the same words as ACTION but fills its own request field.
    case kw::kMode: return table(kActionValues);
    case kw::kDelim: return table(kDelimValues);
    case kw::kPad: return table(kPadValues);
    case kw::kPosition: return table(kPositionValues);
    case kw::kShare: return table(kShareValues);
    default: return ValueTable{nullptr, 0};
    }
}

// Folds ASCII letters only and ignores the locale, which is enough because the table texts are
// plain upper case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// ------------------------------------------------------ keyword items --

// The request field a coded keyword fills.
uint32_t *coded_field(OpenRequest *r, int32_t keyword) {
    // A null result is how store_keyword learns that a keyword has no coded value and must be
    // handled as a plain number.
    switch (keyword) {
    case kw::kAccess: return &r->access;
    case kw::kBlank: return &r->blank;
    case kw::kCarriageControl: return &r->carriagecontrol;
    case kw::kDispose: return &r->dispose;
    case kw::kForm: return &r->form;
    case kw::kOrganization: return &r->organization;
    case kw::kRecordType: return &r->recordtype;
    case kw::kStatus: return &r->status;
    case kw::kConvert: return &r->convert;
    case kw::kAction: return &r->action;
    case kw::kMode: return &r->mode;
    case kw::kDelim: return &r->delim;
    case kw::kPad: return &r->pad;
    case kw::kPosition: return &r->position;
    case kw::kShare: return &r->share;
    default: return nullptr;
    }
}


// A text value: CHARACTER is address and length; anything else is a
// NUL-terminated string at the item's address.
void item_text(const IoItem &item, const char **text, uint32_t *length) {
    *text = item.address;
    // The CHARACTER length is taken as declared, trailing blanks included. Only the address is
    // kept, so the request points into the caller's storage and must not outlive the statement.
    if (item.type_code == kTypeCharacter)
        *length = uint32_t(item.byte_length);
    else
        *length = item.address != nullptr ? uint32_t(std::strlen(item.address)) : 0;
}

// Files one list item into the request in three stages: keywords that carry an address or free
// text, then coded keywords, then plain numbers. A keyword given twice overwrites its earlier
// value.
status_t store_keyword(const IoItem &item, int32_t keyword, OpenRequest *r) {
    const bool is_text = item.type_code == kTypeCharacter;
    switch (keyword) {
    // Here the item holds the address of the associated variable, whereas for kAssocVar the item's
    // own address is that variable. An item wide enough for a pointer is copied whole; a narrower
    // one goes through item_value_word.
    case kw::kAssocVarIndirect: {
        uintptr_t address = 0;
        if (item.elem_size >= int32_t(sizeof(uintptr_t)))
            std::memcpy(&address, item.address, sizeof address);
        else
            address = item_value_word(item);
        r->assoc_var = address;
        r->assoc_type = uint32_t(item.type_code);
        return kSuccess;
    }
    case kw::kAssocVar:
        r->assoc_var = reinterpret_cast<uintptr_t>(item.address);
        r->assoc_type = uint32_t(item.type_code);
        return kSuccess;
    case kw::kDefaultFile: item_text(item, &r->defaultfile, &r->defaultfile_len); return kSuccess;
    // FILE and NAME fill the same field, so if both are given the later one in the list wins.
    case kw::kFile:
    case kw::kName: item_text(item, &r->file, &r->file_len); return kSuccess;
    case kw::kTitle: item_text(item, &r->title, &r->title_len); return kSuccess;
    case kw::kUseropen: r->useropen = reinterpret_cast<uintptr_t>(item.address); return kSuccess;
    default: break;
    }
    // Text is translated through the value table, while a numeric value is stored as it comes.
    // That is why later users of these fields, such as request_file_kind and update_same_file,
    // check the range themselves.
    if (uint32_t *field = coded_field(r, keyword)) {
        uint32_t code = 0;
        if (is_text) {
            status_t st = for__keyword_lookup(item.address, uint32_t(item.byte_length), keyword, &code);
            if (st != kSuccess) return st;
        } else {
            code = item_value_word(item);
            // In the request 0 means "keyword not given", and for__open_convert would then leave
            // the unit's setting alone. Storing 9 makes it clear the conversion flags instead.
            if (keyword == kw::kConvert && code == 0) code = 9;  // numeric 0 is NATIVE
        }
        *field = code;
        return kSuccess;
    }
    // At most one of these two is set below; which one depends on whether the request field is
    // signed.
    int32_t *number = nullptr;
    uint32_t *word = nullptr;
    switch (keyword) {
    case kw::kReadonly: word = &r->readonly; break;
    case kw::kShared: word = &r->shared; break;
    case kw::kRecl: number = &r->recl; break;
    // Shares the field with kRecl; the extra flag records that the length was given in bytes.
    case kw::kReclBytes: number = &r->recl; r->recl_in_bytes = 1; break;
    case kw::kMaxrec: number = &r->maxrec; break;
    case kw::kBlocksize: word = &r->blocksize; break;
    case kw::kBuffercount: word = &r->buffercount; break;
    // The subtraction gives index 0, 1 or 2 only as long as the three codes stay consecutive.
    case kw::kReserved54: case kw::kReserved55: case kw::kReserved56: word = &r->reserved[keyword - kw::kReserved54]; break;
    // The separate flag is needed because 0 is a legitimate value: for__open_reopen refuses the
    // keyword for having been given, whatever its value.
    case kw::kIofocus: word = &r->iofocus; r->iofocus_given = 1; break;
    default: return kStatusInvalidArgument;  // a code in 2..70 that no keyword has
    }
    // A CHARACTER value for a keyword without a value table cannot come
    // from compiled code.
    if (is_text) TVKRMD_INTERNAL_CHECK_FAILED();
    uint32_t value = item_value_word(item);
    // IOFOCUS is reduced to 0 or 1, so a value of 5 is stored as 1; the other words keep their
    // full value.
    if (word != nullptr) *word = keyword == kw::kIofocus ? (value != 0 ? 1u : 0u) : value;
    if (number != nullptr) *number = int32_t(value);
    return kSuccess;
}

// ------------------------------------------------------------ for_open --

// Control-word bits of a statement that connects the unit become the
// unit's; an already connected unit keeps those of its connection.
void copy_control_word(Lub *lub, uint32_t ctl) {
    // Refreshed before the connected test because error handling belongs to the current statement,
    // not to the connection.
    lub->flags1 = (lub->flags1 & ~f1::kHasIostatOrErr) | ((ctl & TVKRMD_CTL_IOSTAT) ? f1::kHasIostatOrErr : 0);
    if (lub->flags1 & f1::kConnected) return;
    stmt_copy_connection_options(lub, ctl);
    // Codes 0 and 255 count as "no code". With the big-endian bit alone, convert becomes 0 and
    // both flags are set, the same state that for__open_convert gives BIG_ENDIAN.
    uint32_t code = (ctl & TVKRMD_CTL_CONVERT_MASK) >> TVKRMD_CTL_CONVERT_SHIFT;
    bool coded = code >= 1 && code <= 254;
    if (coded || (ctl & TVKRMD_CTL_BIG_ENDIAN)) {
        lub->flags2 |= f2::kConvert;
        lub->convert = coded ? uint8_t(code) : 0;
    }
    if (ctl & TVKRMD_CTL_BIG_ENDIAN) lub->flags2 |= f2::kBigEndian;
}

void clear_statement_flags(Lub *lub) {
    lub->flags1 &= ~f1::kStatementFlags;
    lub->flags2 &= ~f2::kStatementFlags;
}

// Common successful ending. The flags are cleared while the unit is still held, then the unit is
// released and sb[1], the statement's link to the unit block, is reset.
int32_t finish(Lub *lub, uintptr_t *sb) {
    clear_statement_flags(lub);
    status_t st = for_lub_release(lub->unit_number);
    if (sb != nullptr) sb[1] = 0;
    // The number is cut to 16 bits and then sign-extended, so 65535 would come back as -1.
    return st == kSuccess ? 0 : int32_t(int16_t(uint16_t(fortran_number(st))));
}

int32_t open_statement(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    status_t st = for__acquire_program_unit(unit, &lub, sb, kStmtOpen);
    // There is no unit block yet, so for__io_return can't be used. The error is signalled here
    // unless the program asked for IOSTAT, and the number is returned.
    if (st != kSuccess) {
        if ((ctl & TVKRMD_CTL_IOSTAT) == 0) for__signal_error(st, 2, unit, "unknown");
        return int32_t(int16_t(uint16_t(fortran_number(st))));
    }
    // A unit connected to another file needs a second pass: the first closes the old connection,
    // the second connects. The second pass must repeat copy_control_word, because the first
    // returned early for the connected unit and skipped the connection options.
    for (;;) {
        copy_control_word(lub, ctl);
        if (lub->flags1 & f1::kDefineFile)
            return for__io_return(kIoRelease, kStatusDuplicateFileSpec, kStatusDuplicateFileSpec, lub);
        // Zeroed on each pass, since 0 stands for "not given" in the coded fields. The list is
        // read again from its start through a fresh cursor.
        OpenRequest request{};
        st = for__open_keywords(desc, args, &request);
        if (st != kSuccess) return for__io_return(kIoRelease, st, st, lub);
        // An unconnected unit goes straight to the connect routine. Its failure is reported with
        // kIoConnectFailed, unlike the other errors here, which use kIoRelease.
        if ((lub->flags1 & f1::kConnected) == 0) {
            st = for__nt_open_proc(&request, lub);
            if (st != kSuccess) return for__io_return(kIoConnectFailed, st, st, lub);
            return finish(lub, sb);
        }
        st = for__open_reopen(&request, lub);
        if (st == kSuccess) return finish(lub, sb);
        // -1 is a private signal from for__open_reopen meaning "closed, connect now", so it must
        // be filtered out before for__io_return sees it as an error.
        if (st != status_t(-1)) return for__io_return(kIoRelease, st, st, lub);
        // The old connection is closed and the block wiped: connect anew.
        lub->unit_number = unit;
        // Both fields were lost in the wipe. The unit number is needed again by finish for the
        // release and by for__open_convert for the variable name.
        lub->stmt_code = kStmtOpen;
    }
}

// ---------------------------------------------------------- re-OPEN --

// file_kind of a request: form and access combined.
status_t request_file_kind(const OpenRequest &r, const Lub *lub, uint32_t *kind) {
    // Compatibility mode affects only which error a bad code gives, not which codes are accepted.
    const bool compat = compat_mode(lub);
    uint32_t access = r.access == 0 ? 1 : r.access;
    if (access > 4) return compat ? kStatusIllegalAccess : kStatusInvalidArgument;
    uint32_t form = r.form;
    // Without FORM, direct and keyed access default to unformatted and the rest to formatted.
    // ACCESS='DIRECT' alone thus gives form 2, access 2 and kind 6.
    if (form == 0) form = (access == 2 || access == 4) ? 2 : 1;
    if (form > 4) return compat ? kStatusIllegalForm : kStatusInvalidArgument;
    // Indexed by form, then access. Row 0 and column 0 are only padding, because both codes have
    // been defaulted to nonzero by now; the checks above keep each index at 4 or less.
    static constexpr uint32_t kKinds[5][5] = {
        // access:  -, SEQUENTIAL, DIRECT, APPEND, KEYED
        {0, 0, 0, 0, 0},
        {0, 3, 2, 3, 8},    // FORMATTED
        {0, 11, 6, 11, 9},  // UNFORMATTED
        {0, 5, 4, 5, 10},   // BINARY (3)
        {0, 5, 4, 5, 10},   // BINARY (4)
    };
    uint32_t k = kKinds[form][access];
    // Unformatted sequential or append, normally kind 11, becomes kind 7 when the unit carries the
    // blocked default.
    if (form == 2 && (access == 1 || access == 3) && (lub->flags3 & f3::kBlockedDefault)) k = 7;
    *kind = k;
    return kSuccess;
}

// The first string is counted and need not end in NUL; the second must.
bool equal_ignoring_case(const char *a, uint32_t alen, const char *b) {
    uint32_t blen = uint32_t(std::strlen(b));
    if (alen != blen) return false;
    for (uint32_t i = 0; i < alen; ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool same_device_name(const Lub *lub, const char *name, uint32_t length) {
    const char *old = lub->file_name;
    uint32_t old_len = lub->file_name_len;
    if (old == nullptr) return false;
    // Unequal lengths don't settle the matter, because CON and CONOUT$ are accepted below as the
    // same device in either order.
    if (old_len == length) {
        bool same = true;
        for (uint32_t i = 0; i < length && same; ++i) same = upper(old[i]) == upper(name[i]);
        if (same) return true;
    }
    if (equal_ignoring_case(old, old_len, "CONOUT$") && equal_ignoring_case(name, length, "CON")) return true;
    return equal_ignoring_case(old, old_len, "CON") && equal_ignoring_case(name, length, "CONOUT$");
}

// Ordinary files, with device code -1, are compared by device and inode rather than by name, so
// two spellings of one path still match. If either identity can't be read the files count as
// different, which makes the caller close the old connection.
bool same_file(const Lub *lub, const ResolvedName &name) {
    if (name.device_code != -1) return same_device_name(lub, name.name, name.length);
    platform::FileIdentity connected{}, wanted{};
    if (!platform::get_file_identity(lub->os_handle, &connected)) return false;
    if (!platform::get_file_identity_by_name(name.name, &wanted)) return false;
    return connected.device == wanted.device && connected.inode == wanted.inode;
}

// Same file: only BLANK, DELIM and PAD change.
status_t update_same_file(const OpenRequest &r, Lub *lub) {
    // In all three switches 0 means the keyword was absent and keeps the present setting. Other
    // codes outside the tables can come from numeric values and are refused.
    switch (r.blank) {
    case 0: break;
    case 1: lub->flags1 &= ~f1::kBlankNull; break;
    case 2: lub->flags1 |= f1::kBlankNull; break;
    default: return kStatusInvalidArgument;
    }
    switch (r.delim) {
    case 0: break;
    case 1: lub->delim_char = '\''; break;
    case 2: lub->delim_char = 0; break;
    case 3: lub->delim_char = '"'; break;
    default: return kStatusInvalidArgument;
    }
    switch (r.pad) {
    case 0: break;
    case 1: lub->flags2 &= ~f2::kPadRecords; break;
    case 2:
        // PAD='YES' turns padding on only for a unit in standard mode; otherwise the flag ends up
        // clear, just as with PAD='NO'.
        lub->flags2 = (lub->flags2 & ~f2::kPadRecords) | ((lub->flags2 & f2::kStandardMode) ? f2::kPadRecords : 0);
        break;
    default: return kStatusInvalidArgument;
    }
    return kSuccess;
}

}  // namespace

// ----------------------------------------------------------- exported --

status_t for__keyword_lookup(const char *text, uint32_t length, int32_t keyword, uint32_t *code) {
    ValueTable t = value_table(keyword);
    // Text for a keyword without a table is an internal error, not a user error, so it doesn't get
    // a status.
    if (t.count == 0) TVKRMD_INTERNAL_CHECK_FAILED();
    // Trailing blanks go, but never the first character.
    while (length > 1 && text[length - 1] == ' ') --length;
    for (int i = 0; i < t.count; ++i) {
        const KeywordValue &e = t.entries[i];
        // Lengths must agree exactly, so abbreviations are refused: "SEQ" does not select
        // SEQUENTIAL, though "sequential  " does.
        if (e.length != length) continue;
        uint32_t k = 0;
        while (k < length && upper(text[k]) == e.text[k]) ++k;
        if (k == length) {
            *code = e.code;
            return kSuccess;
        }
    }
    // The output code is left untouched here; callers must test the status before using it.
    return kStatusKeywordValueError;
}

status_t for__open_keywords(const signed char *desc, const uint32_t *args, OpenRequest *request) {
    DescCursor cursor = desc_cursor(desc, args);
    for (;;) {
        IoItem item;
        int32_t keyword = 0;
        status_t st = for__desc_item_kw(&cursor, &item, &keyword);
        if (st != kSuccess) return st;
        // These type codes end the list, so they are tested before the keyword, which need not be
        // valid on the closing item.
        if (item.type_code == 1 || item.type_code == 2 || item.type_code == 63) return kSuccess;
        // Catches codes outside the keyword range; gaps inside the range are caught by the default
        // case in store_keyword.
        if (keyword < kw::kFirst || keyword > kw::kLast) return kStatusInvalidArgument;
        st = store_keyword(item, keyword, request);
        if (st != kSuccess) return st;
    }
}

// Handles OPEN on a connected unit. Returns success when the same file was updated in place, -1
// when the old connection was closed and the caller must connect again, and any other status as an
// error.
status_t for__open_reopen(OpenRequest *request, Lub *lub) {
    const bool compat = compat_mode(lub);
    ResolvedName name;
    NameRequest nr{request->status, request->file, request->file_len, request->defaultfile,
                   request->defaultfile_len};
    // Saved around the name resolution because same_file and the later close both need the handle
    // of the existing connection.
    platform::handle_t kept_handle = lub->os_handle;
    status_t st = for__open_name(lub, nr, &name, true);
    lub->os_handle = kept_handle;
    if (st != kSuccess) return st;

    uint32_t kind = 0;
    // Checked before anything is closed, so a bad request leaves the old connection standing.
    st = request_file_kind(*request, lub, &kind);
    if (st != kSuccess) return st;
    if (request->iofocus_given) return kStatusIofocusIllegal;
    if (request->title != nullptr) return kStatusTitleIllegal;
    // Device code and length are taken from the resolved name, since that is what is compared with
    // the connection.
    name.device_code = for__device_code(name.name);
    name.length = uint32_t(std::strlen(name.name));
    if (equal_ignoring_case(name.name, name.length, "USER")) {
        // Four bytes include the NUL, which the C-string users of this name rely on; the length
        // counts only the three letters.
        std::memcpy(name.name, "CON", 4);
        name.length = 3;
    }
    if (name.device_code == -4) {
        std::memcpy(name.name, "COM1", 5);
        name.length = 4;
    }
    // Formatted sequential on a device is kind 1 rather than 3. Without this the compatibility
    // check below would see a mismatch when the same device is opened again.
    if (name.device_code != -1 && kind == 3) kind = 1;

    // Must run before the temporary file is deleted, because same_file looks the name up on disk.
    const bool same = same_file(lub, name);
    // A scratch name was created only to be compared; the connection makes its own.
    if (name.temp_created) platform::delete_file(name.name);
    if (same) {
        // Only compatibility mode insists on an equal file kind; otherwise a different form or
        // access is ignored for the same file.
        if (compat && kind != lub->file_kind) return kStatusAlreadyOpenMismatch;
        return update_same_file(*request, lub);
    }

    // Another file: close the old connection without freeing the block
    // (kReopenClose tells the close that a re-OPEN follows).
    uintptr_t *sb = lub->stmt_block;
    lub->flags3 |= f3::kReopenClose;
    lub->flags2 &= ~f2::kEndsLife;
    status_t closed = for__close_connection(0, lub);
    lub->flags3 &= ~f3::kReopenClose;
    // Restores the link in both directions, block to statement and sb[1] to block, and does so
    // even when the close failed, since the caller still goes on using the unit block.
    lub->stmt_block = sb;
    if (sb != nullptr) sb[1] = reinterpret_cast<uintptr_t>(lub);
    return closed != kSuccess ? closed : status_t(-1);
}

// Settles the unit's data conversion from two sources in turn: the CONVERT keyword, then an
// environment variable named after the unit, which overrides the keyword.
status_t for__open_convert(Lub *lub, const OpenRequest *request) {
    // Replaces both flags and the code together, so nothing from an earlier setting survives.
    auto set = [lub](bool convert, bool big_endian, uint8_t code) {
        lub->flags2 = (lub->flags2 & ~(f2::kConvert | f2::kBigEndian)) | (convert ? f2::kConvert : 0) |
                      (big_endian ? f2::kBigEndian : 0);
        lub->convert = code;
    };
    switch (request->convert) {
    // Without the keyword, whatever copy_control_word took from the control word stays in force.
    case 0: break;
    case 1: set(true, true, 0); break;    // BIG_ENDIAN
    case 2: set(false, false, 0); break;  // LITTLE_ENDIAN
    case 3: set(true, false, 2); break;   // ZEPD
    case 4: set(true, false, 1); break;   // ZEPG
    case 5: set(true, true, 3); break;    // IBM
    case 6: set(true, true, 4); break;    // CRAY
    case 7: set(true, false, 5); break;   // FDX
    case 8: set(true, false, 6); break;   // FGX
    case 9: set(false, false, 0); break;  // NATIVE
    default: TVKRMD_INTERNAL_CHECK_FAILED();
    }

    char variable[32];
    // Unit 10 reads FORT_CONVERT10. The prefix has 12 characters and an int at most 11, so with
    // the NUL 24 of the 32 bytes suffice.
    std::snprintf(variable, sizeof variable, "FORT_CONVERT%d", lub->unit_number);
    const char *value = platform::environment_value(variable);
    if (value == nullptr) return kSuccess;
    set(true, false, 0);
    // Room for 20 characters and a NUL. Longer values are cut, but the longest accepted word has
    // 13 characters, so a cut value can't match by accident.
    char text[21];
    size_t n = 0;
    while (n < 20 && value[n] != '\0') {
        text[n] = upper(value[n]);
        ++n;
    }
    text[n] = '\0';
    auto is = [&](const char *s) { return std::strcmp(text, s) == 0; };
    // Each branch adjusts the state set just above: conversion on, big-endian off, code 0. Native
    // order therefore only has to drop kConvert. The codes stored must agree with those in the
    // keyword switch, and an unknown word fails the OPEN.
    if (is("NATIVE") || is("LITTLE_ENDIAN")) lub->flags2 &= ~f2::kConvert;
    else if (is("BIG_ENDIAN")) lub->flags2 |= f2::kBigEndian;
    else if (is("ZEPD")) lub->convert = 2;
    else if (is("ZEPG")) lub->convert = 1;
    else if (is("FDX")) lub->convert = 5;
    else if (is("FGX")) lub->convert = 6;
    else if (is("IBM")) { lub->convert = 3; lub->flags2 |= f2::kBigEndian; }
    else if (is("CRAY")) { lub->convert = 4; lub->flags2 |= f2::kBigEndian; }
    else return kStatusInconsistentOpenClose;
    return kSuccess;
}

}  // namespace tvkrmd::rtl

// Global entry point for the namespaced implementation. On success the result is 0, and a non-null
// sb has its second word cleared.
TVKRMD_API int32_t for_open(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                            const uint32_t *args) {
    return tvkrmd::rtl::open_statement(sb, unit, ctl, desc, args);
}
