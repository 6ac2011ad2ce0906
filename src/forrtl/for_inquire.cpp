// INQUIRE by unit and by file: finds the unit (or the connected unit of a
// file name), answers every keyword the list names and gives the unit back.
// A connected unit's write-behind block is written out first, so that what
// the program learns about the file (and what another reader sees) counts
// every byte written so far.
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/inquire.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "forrtl/stmt_frame.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/inquire.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;

// Answers one INQUIRE statement in three stages that share an Inquiry. The entry point reads the
// argument list, then the unit is acquired by number or searched for under the resolved file name.
// answer() next classes the result as connected, not connected or no unit, and picks the mode that
// goes with it. The table functions store their texts and numbers by that case and mode. A unit
// that was found stays held throughout, so the paths of answer() end in aux_finish or aux_fail
// when there is one.
struct Inquiry {
    InquiryBlock block;
    InquiryMode mode;
    InquiryCase which;
    Lub *lub;           // the unit, null when there is none
    bool exist;
    bool by_file;
    bool only_file;     // nothing but FILE, DEFAULTFILE and EXIST was asked
    ResolvedName name;  // by file: the resolved name
};

bool has(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

InquiryMode mode_of_ctl(uint32_t ctl) {
    return InquiryMode{has(ctl, TVKRMD_CTL_STANDARD), has(ctl, TVKRMD_CTL_COMPAT), has(ctl, TVKRMD_CTL_NONZERO_TRUE)};
}

// A connected unit is answered by the options it carries, not by those of the INQUIRE statement;
// the other two cases use mode_of_ctl.
InquiryMode mode_of_unit(const Lub *lub) {
    return InquiryMode{has(lub->flags2, f2::kStandardMode), compat_mode(lub), has(lub->flags3, f3::kNonzeroIsTrue)};
}

const char *unknown(const InquiryMode &m) { return m.standard ? "UNDEFINED" : "UNKNOWN"; }

bool sequential(const Lub *lub) { return has(lub->flags1, f1::kSequential | f1::kAppend); }
bool formatted(const Lub *lub) { return has(lub->flags1, f1::kFormatted); }
// Accepts null, so it can be asked before the caller knows that there is a unit.
bool defined(const Lub *lub) { return lub && has(lub->flags1, f1::kDefineFile); }

// ----------------------------------------------------------- finding --

// A name of blanks (or NULs) names no file: it is never prompted for.
bool blank_name(const InquiryAnswer &file) {
    const char *p = static_cast<const char *>(file.address);
    for (int32_t i = 0; i < file.length_or_type; ++i)
        if (p[i] != ' ' && p[i] != '\0') return false;
    return true;
}

// The connected unit whose stored name is the resolved name, byte for byte.
status_t find_connected(Inquiry &q) {
    // The cursor carries the search from one unit to the next. The retry after a recursive unit
    // passes it on unchanged, so the loop relies on for_lub_next having moved it past that unit.
    int32_t cursor = -1;
    for (;;) {
        Lub *lub = nullptr;
        status_t st = for_lub_next(&lub, &cursor, kStmtInquire);
        if (st == kStatusRecursiveIo) continue;  // held by this thread
        if (st != kSuccess) return st;
        if (!lub) return kSuccess;
        // Lengths are compared first, so memcmp reads no further than either name. The match is
        // case-sensitive.
        if (has(lub->flags1, f1::kConnected) && lub->file_name && lub->file_name_len == q.name.length &&
            std::memcmp(lub->file_name, q.name.name, q.name.length) == 0) {
            // Returns without releasing: the match must stay held while its fields are read for
            // the answers.
            q.lub = lub;
            return kSuccess;
        }
        // A unit that does not match is given back before the next one is taken, so the search
        // holds at most one at a time.
        for_lub_release(lub->unit_number);
    }
}

status_t inquire_by_file(Inquiry &q, uint32_t ctl, uintptr_t *sb) {
    const InquiryAnswer &file = q.block.slot[kInqFile];
    q.by_file = true;
    // No usable name is not an error. exist stays false and the name length 0, so the statement is
    // answered as having no unit, with NAMED false.
    if (!file.address || file.length_or_type <= 0 || blank_name(file)) return kSuccess;
    // The name is resolved as OPEN would, by a blank unit carrying the
    // statement's connection options, without prompting.
    Lub blank{};
    blank.os_handle = pf::kInvalidHandle;
    const uint32_t options = TVKRMD_CTL_BLANK_ZERO | TVKRMD_CTL_STANDARD | TVKRMD_CTL_NO_LEADING_BLANK |
                             TVKRMD_CTL_COMPAT | TVKRMD_CTL_PROMPT_NAMES | TVKRMD_CTL_WIDE_INTEGERS |
                             TVKRMD_CTL_NONZERO_TRUE;
    // The mask keeps the statement's other bits, such as IOSTAT, away from the temporary unit.
    stmt_copy_connection_options(&blank, ctl & options);
    const InquiryAnswer &dflt = q.block.slot[kInqDefaultFile];
    NameRequest request{0, static_cast<const char *>(file.address), uint32_t(file.length_or_type),
                        static_cast<const char *>(dflt.address), dflt.address ? uint32_t(dflt.length_or_type) : 0};
    // A failure here comes before any unit is held, so the caller reports it through
    // acquisition_failed.
    if (status_t st = for__open_name(&blank, request, &q.name, false)) return st;
    // EXIST alone can be settled from the name, so the walk over the units is skipped and lub
    // stays null.
    if (!q.only_file) {
        if (status_t st = find_connected(q)) return st;
    }
    if (q.lub) {
        // The search was given no statement block, so a unit found by name is tied to the
        // statement here. sb may be null.
        q.lub->stmt_block = sb;
        if (sb) sb[1] = reinterpret_cast<uintptr_t>(q.lub);
        q.exist = true;
        return kSuccess;
    }
    // Any one of the three tests is enough. The file system is asked last, and only about a name
    // that is not empty.
    q.exist = q.name.create == 0 || q.name.device_code != -1 ||
              (q.name.length != 0 && pf::get_file_attributes(q.name.name) != pf::kInvalidFileAttributes);
    return kSuccess;
}

// ----------------------------------------------------------- answers --

struct Answers {
    // Holds references into the caller's Inquiry and must not outlive it. lub is null in the
    // NoUnit case.
    const Inquiry &q;
    const Lub *lub;
    const InquiryMode &m;
    void text(InquirySlot s, const char *t) const { inquire_store_text(q.block, s, t); }
};

void name_answer(const Answers &a) {
    const Inquiry &q = a.q;
    const Lub *lub = a.lub;
    if (q.which == InquiryCase::Connected) {
        // A connected unit with a negative number, or one set up by DEFINE FILE, gives a blank
        // NAME even if a file name is stored.
        const bool shown = lub->file_name && lub->unit_number >= 0 && !defined(lub);
        if (shown) inquire_store_text(q.block, kInqName, lub->file_name, lub->file_name_len);
        else a.text(kInqName, "");
    } else if (a.m.compat) {
        a.text(kInqName, "UNKNOWN");
    } else if (q.by_file && q.which == InquiryCase::NoUnit) {
        inquire_store_text(q.block, kInqName, q.name.name, q.name.length);
    } else {
        a.text(kInqName, "");
    }
}

// The answers of a unit that is not connected, or of no unit at all.
void unconnected_answers(const Answers &a) {
    const bool no_unit = a.q.which == InquiryCase::NoUnit;
    // A unit set up by DEFINE FILE but not yet connected is already known to be direct and
    // unformatted, so it gets definite answers: DIRECT YES, KEYED NO, FORMATTED NO, UNFORMATTED
    // YES.
    const bool def = !no_unit && defined(a.lub);
    const char *u = unknown(a.m);
    for (InquirySlot s : {kInqAccess, kInqForm, kInqBlank}) a.text(s, u);
    for (InquirySlot s : {kInqSequential, kInqOrganization, kInqRecordType, kInqRead, kInqWrite, kInqReadwrite})
        a.text(s, "UNKNOWN");
    a.text(kInqDirect, def ? "YES" : "UNKNOWN");
    a.text(kInqKeyed, def ? "NO" : "UNKNOWN");
    a.text(kInqFormatted, def ? "NO" : "UNKNOWN");
    // In compatibility mode an unconnected unit without DEFINE FILE answers NO here while
    // FORMATTED stays UNKNOWN; with no unit both are UNKNOWN.
    a.text(kInqUnformatted, def ? "YES" : (!no_unit && a.m.compat) ? "NO" : "UNKNOWN");
    a.text(kInqCarriageControl, a.m.compat ? "UNDEFINED" : "UNKNOWN");
    for (InquirySlot s : {kInqAction, kInqDelim, kInqPosition}) a.text(s, "UNDEFINED");
    a.text(kInqPad, "YES");
}

const char *access_answer(const Lub *lub, const InquiryMode &m) {
    if (sequential(lub)) return "SEQUENTIAL";
    if (has(lub->flags1, f1::kDirect)) return "DIRECT";
    if (has(lub->flags1, f1::kKeyed)) return "KEYED";
    return unknown(m);
}

const char *form_answer(const Lub *lub, const InquiryMode &m) {
    if (formatted(lub)) return "FORMATTED";
    if (has(lub->flags2, f2::kBinary)) return "BINARY";
    if (has(lub->flags1, f1::kUnformatted) || has(lub->flags2, f2::kBlocked)) return "UNFORMATTED";
    return unknown(m);
}

const char *position_answer(const Lub *lub) {
    if (!sequential(lub)) return "UNDEFINED";
    if (has(lub->flags2, f2::kRecordInProgress)) return "ASIS";
    const uint32_t number = record_number_u(lub);
    if (number == kRecordAtEnd) return "APPEND";
    // Record numbers 0 and 1 both count as the start. A position between there and the end marker
    // has no keyword and gives UNDEFINED.
    if (number <= 1) return "REWIND";
    return "UNDEFINED";
}

// The answers that name a stored code; an impossible code is 48.
status_t coded_answers(const Answers &a) {
    const Lub *lub = a.lub;
    static const char *const kCarriage[] = {nullptr, "FORTRAN", "LIST", "NONE"};
    static const char *const kRecordTypes[] = {nullptr, "FIXED", "VARIABLE", "SEGMENTED", "VARIABLE",
                                               "STREAM", "STREAM_LF", "STREAM_CR"};
    static const char *const kOrganizations[] = {"UNKNOWN", "SEQUENTIAL", "RELATIVE", "INDEXED"};
    // These checks guard the table lookups below. Record type 0 is refused because its entry is
    // null, whereas carriage 0 is let through and gets its text from the mode.
    if (lub->carriage > 3 || lub->rec_type < 1 || lub->rec_type > 7 || lub->organization > 3)
        return kStatusInvalidArgument;
    if (lub->delim_char != 0 && lub->delim_char != '\'' && lub->delim_char != '"') return kStatusInvalidArgument;
    a.text(kInqCarriageControl, lub->carriage ? kCarriage[lub->carriage] : a.m.compat ? "UNDEFINED" : "UNKNOWN");
    a.text(kInqRecordType, kRecordTypes[lub->rec_type]);
    a.text(kInqOrganization, kOrganizations[lub->organization]);
    const char *delim = lub->delim_char == '\'' ? "APOSTROPHE" : lub->delim_char == '"' ? "QUOTE" : "NONE";
    a.text(kInqDelim, formatted(lub) ? delim : "UNDEFINED");
    return kSuccess;
}

status_t connected_answers(const Answers &a) {
    const Lub *lub = a.lub;
    const bool direct = has(lub->flags1, f1::kDirect);
    const bool binary = has(lub->flags2, f2::kBinary);
    const bool read_only = has(lub->flags1, f1::kReadOnly);
    const bool write_only = has(lub->flags2, f2::kActionWrite);
    a.text(kInqAccess, access_answer(lub, a.m));
    // In compatibility mode a formatted direct unit answers YES to both SEQUENTIAL and DIRECT.
    a.text(kInqSequential, sequential(lub) || (direct && formatted(lub) && a.m.compat) ? "YES" : "NO");
    a.text(kInqDirect, direct ? "YES" : "NO");
    a.text(kInqKeyed, has(lub->flags1, f1::kKeyed) ? "YES" : "NO");
    a.text(kInqForm, form_answer(lub, a.m));
    a.text(kInqFormatted, formatted(lub) ? "YES" : "NO");
    // A binary unit that is not formatted answers NO to both FORMATTED and UNFORMATTED.
    a.text(kInqUnformatted, !formatted(lub) && !binary ? "YES" : "NO");
    a.text(kInqBlank, formatted(lub) ? (has(lub->flags1, f1::kBlankNull) ? "NULL" : "ZERO") : unknown(a.m));
    a.text(kInqAction, read_only ? "READ" : write_only ? "WRITE" : "READWRITE");
    a.text(kInqRead, write_only ? "NO" : "YES");
    a.text(kInqWrite, read_only ? "NO" : "YES");
    a.text(kInqReadwrite, !read_only && !write_only ? "YES" : "NO");
    a.text(kInqPad, has(lub->flags2, f2::kPadRecords) ? "YES" : "NO");
    a.text(kInqPosition, position_answer(lub));
    // Runs last, so an impossible code fails the statement after the answers above were already
    // stored.
    return coded_answers(a);
}

// For unit 7 acquired but not connected the answer is 7, or -1 in standard mode. Without a unit it
// is 0 or -1, and lub is not touched.
int32_t number_answer(const Inquiry &q) {
    switch (q.which) {
    case InquiryCase::Connected: return q.lub->unit_number;
    case InquiryCase::NotConnected: return q.mode.standard ? -1 : q.lub->unit_number;
    default: return q.mode.standard ? -1 : 0;
    }
}

status_t table_answers(const Inquiry &q) {
    const Lub *lub = q.which == InquiryCase::NoUnit ? nullptr : q.lub;
    Answers a{q, lub, q.mode};
    bool named = false;
    // A scratch file is not reported as named, even if the unit stores a name for it.
    if (q.which == InquiryCase::Connected)
        named = lub->unit_number >= 0 && lub->file_name && lub->file_name_len && !has(lub->flags1, f1::kScratch);
    else if (q.which == InquiryCase::NoUnit)
        named = q.by_file && q.name.length != 0;
    inquire_store_logical(q.block, kInqNamed, named, q.mode);
    inquire_store_int(q.block, kInqNumber, number_answer(q));
    inquire_store_int(q.block, kInqRecl, lub ? int32_t(lub->define_recl) : 0);
    name_answer(a);
    if (q.which != InquiryCase::Connected) {
        unconnected_answers(a);
        return kSuccess;
    }
    return connected_answers(a);
}

// Steps 4 to 6 once the unit (or its absence) is known.
int32_t answer(Inquiry &q, uint32_t ctl) {
    Lub *lub = q.lub;
    if (lub) {
        q.which = has(lub->flags1, f1::kConnected) ? InquiryCase::Connected : InquiryCase::NotConnected;
        q.mode = q.which == InquiryCase::Connected ? mode_of_unit(lub) : mode_of_ctl(ctl);
        // The unit outlives the statement, so the flag of an earlier one is cleared before this
        // one's is set. This comes before the flush, the first step here that can fail.
        lub->flags1 = (lub->flags1 & ~f1::kHasIostatOrErr) | (has(ctl, TVKRMD_CTL_IOSTAT) ? f1::kHasIostatOrErr : 0);
        if (q.which == InquiryCase::Connected) {
            if (status_t st = for__flush_output(lub)) return aux_fail(lub, st, st);
        }
    } else {
        q.which = InquiryCase::NoUnit;
        q.mode = mode_of_ctl(ctl);
    }
    // The case, the mode and exist must all be settled by now. The table answers follow only if
    // this succeeds.
    status_t st = for__inquire_common(lub, q.which, q.block, q.exist, q.mode);
    if (st == kSuccess) st = table_answers(q);
    if (st != kSuccess) {
        if (lub) return aux_fail(lub, st, st);
        // With no unit to carry the error it is signalled directly, under unit number -1, unless
        // the program asked for IOSTAT.
        if (!has(ctl, TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, -1, "unknown");
        return static_cast<int16_t>(fortran_number(st));
    }
    return lub ? aux_finish(lub) : 0;
}

// For failures with no unit held: nothing is released. With IOSTAT the error is only returned, as
// its Fortran number narrowed to 16 bits.
int32_t acquisition_failed(status_t st, int32_t unit, uint32_t ctl) {
    if (!has(ctl, TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, unit, "unknown");
    return static_cast<int16_t>(fortran_number(st));
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd;
using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_inquire(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                               const uint32_t *args) {
    // Zeroing matters: a null lub, a false exist and an empty name are what the early returns
    // leave for answer().
    Inquiry q{};
    // The list is read before a unit is acquired, so a bad one fails with nothing to give back.
    if (status_t st = for__inquire_keywords(desc, args, &q.block, &q.only_file)) return acquisition_failed(st, unit, ctl);
    if (unit == TVKRMD_INQ_BY_FILE) {
        if (status_t st = inquire_by_file(q, ctl, sb)) {
            if (q.lub) return aux_fail(q.lub, st, st);
            return acquisition_failed(st, unit, ctl);
        }
        return answer(q, ctl);
    }
    status_t st = for_lub_acquire(unit, &q.lub, sb, kStmtInquire);
    // A number that cannot be a unit is a valid question, answered with exist false. lub is
    // cleared because answer() tells the cases apart by it.
    if (st == kStatusInvalidUnitNumber) {
        q.lub = nullptr;
        return answer(q, ctl);
    }
    if (st != kSuccess) return acquisition_failed(st, unit, ctl);
    // An acquired unit exists whether or not a file is connected to it.
    q.exist = true;
    return answer(q, ctl);
}
