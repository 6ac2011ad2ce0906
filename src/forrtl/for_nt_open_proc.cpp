// The connection core: validates an open request in a fixed order, derives
// every default, connects the unit to its file or device, sizes the record
// buffer and settles conversion. Used by OPEN, by the implicit connection of
// a data-transfer statement and by the console units of the name prompt.
//
// The first failure returns its status. The LUB is then left as it stands
// for the caller's I/O error return to wipe (its handle, buffer, name and
// format state are released there); the only reference this file takes
// that the wipe does not undo, the shared file record, is dropped here.
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "forrtl/get.hpp"
#include "forrtl/termination.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;

// A latch: it goes from 0 to 1 at the first successful connection and is not set back here, so it
// tells that a unit was connected at some time, not that one is open now.
volatile int32_t g_unit_connected = 0;

// The working state of one open, passed through all steps. The request and the LUB belong to the
// caller. The platform parameters in po are gathered step by step and take effect when connect
// hands them to for__open_platform.
struct Core {
    OpenRequest *r;
    Lub *lub;
    bool compat;
    PlatformOpen po;
    ResolvedName name;
};

// The status of a keyword value error: its own in compatibility mode,
// invalid argument otherwise.
status_t bad_value(const Core &c, status_t compat_status) {
    return c.compat ? compat_status : kStatusInvalidArgument;
}
bool formatted(const Lub *lub) { return (lub->flags1 & f1::kFormatted) != 0; }
bool unformatted(const Lub *lub) { return (lub->flags1 & f1::kUnformatted) != 0; }
// True for blocked files too. form sets kBlocked in place of kUnformatted, so such a file is
// binary here and not unformatted, which decides its defaults for record type and length.
bool binary(const Lub *lub) { return (lub->flags2 & (f2::kBlocked | f2::kBinary)) != 0; }
bool direct(const Lub *lub) { return (lub->flags1 & f1::kDirect) != 0; }
bool keyed(const Lub *lub) { return (lub->flags1 & f1::kKeyed) != 0; }
bool read_only(const Lub *lub) { return (lub->flags1 & f1::kReadOnly) != 0; }

status_t store_name(Lub *lub, const char *name, uint32_t length) {
    // Cleared before the allocation, so a failure leaves no stale pointer in the LUB. An empty
    // name succeeds with a null file_name.
    lub->file_name = nullptr;
    lub->file_name_len = 0;
    if (length == 0) return kSuccess;
    char *copy = nullptr;
    status_t st = get_vm(length + 1, &copy);
    if (st != kSuccess) return st;
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    lub->file_name = copy;
    lub->file_name_len = uint16_t(length);
    return kSuccess;
}

// Steps 3 and 4: READONLY, ACTION and MODE decide the access rights.
status_t access_rights(Core &c) {
    Lub *lub = c.lub;
    // READONLY is applied first, so that a later ACTION or MODE asking for write access finds the
    // unit read-only and is refused.
    if (c.r->readonly) {
        c.po.access = pf::kGenericRead;
        lub->flags1 |= f1::kReadOnly;
        lub->flags2 |= f2::kReadAccessOnly;
    } else {
        c.po.access = pf::kGenericRead | pf::kGenericWrite;
    }
    // ACTION and MODE share one set of values: 1 read, 2 read and write, 3 write. They go through
    // the same switch in turn, each with its own error status; 0 means not given.
    const uint32_t values[2] = {c.r->action, c.r->mode};
    const status_t errors[2] = {kStatusIllegalAction, kStatusIllegalMode};
    for (int i = 0; i < 2; ++i) {
        switch (values[i]) {
        case 0: break;
        case 1:
            lub->flags1 |= f1::kReadOnly;
            c.po.access = pf::kGenericRead;
            // for__nt_open_proc starts with fallback_allowed true. An explicit read or write
            // request clears it, but an explicit read-write request does so in compatibility mode
            // alone.
            c.po.fallback_allowed = false;
            break;
        case 2:
            if (read_only(lub)) return kStatusInconsistentOpenClose;
            c.po.access = pf::kGenericRead | pf::kGenericWrite;
            if (c.compat) c.po.fallback_allowed = false;
            break;
        case 3:
            if (read_only(lub)) return kStatusInconsistentOpenClose;
            lub->flags2 |= f2::kActionWrite;
            c.po.access = pf::kGenericWrite;
            c.po.fallback_allowed = false;
            break;
        default: return bad_value(c, errors[i]);
        }
    }
    return kSuccess;
}

// Steps 6 and 7: ACCESS and STATUS.
status_t access_and_status(Core &c) {
    Lub *lub = c.lub;
    switch (c.r->access) {
    case 0:
    case 1: lub->flags1 |= f1::kSequential; break;
    case 2: lub->flags1 |= f1::kDirect; break;
    case 3:
        // Appending means writing, so it conflicts with a unit that access_rights has made
        // read-only.
        if (read_only(lub)) return kStatusInconsistentOpenClose;
        lub->flags1 |= f1::kAppend | f1::kSequential;
        break;
    case 4: lub->flags1 |= f1::kKeyed; break;
    default: return bad_value(c, kStatusIllegalAccess);
    }
    const bool append = (lub->flags1 & f1::kAppend) != 0;
    switch (c.r->status) {
    case 1:
        c.po.disposition = pf::kOpenExisting;
        lub->flags1 |= f1::kOpenedExisting;
        return kSuccess;
    case 2:
    case 3:
    case 5:
        // These three values can create a file, which a read-only unit may not do. Append is also
        // refused with them, except in compatibility mode.
        if (read_only(lub) || (append && !c.compat)) return kStatusInconsistentOpenClose;
        if (c.r->status == 2) c.po.disposition = pf::kCreateNew;
        if (c.r->status == 5) c.po.disposition = pf::kOpenAlways;
        if (c.r->status == 3) {
            c.po.disposition = pf::kCreateAlways;
            // The system deletes the file when its last handle closes, so a scratch file goes away
            // even if the program ends without a CLOSE.
            c.po.attributes |= pf::kFlagDeleteOnClose | pf::kAttributeHidden;
            lub->flags1 |= f1::kScratch;
        }
        return kSuccess;
    case 0:
    case 4:
        // Without a definite status the file is opened or created. A unit made read-only by ACTION
        // or MODE still gets this in compatibility mode, but with READONLY the file must exist.
        if ((!read_only(lub) || c.compat) && c.r->readonly == 0) {
            c.po.disposition = pf::kOpenAlways;
        } else {
            c.po.disposition = pf::kOpenExisting;
            lub->flags1 |= f1::kOpenedExisting;
        }
        return kSuccess;
    default: return bad_value(c, kStatusIllegalStatus);
    }
}

// Step 8: DISPOSE.
status_t dispose(Core &c) {
    Lub *lub = c.lub;
    const bool scratch = (lub->flags1 & f1::kScratch) != 0;
    uint32_t d = c.r->dispose;
    if (d == 0) return kSuccess;
    if (d > 6) return kStatusInvalidArgument;
    // A scratch file is deleted in any case, so the one disposition it accepts, apart from none
    // given, is 2, delete.
    if (d != 2 && scratch) return kStatusInconsistentOpenClose;
    // The values combine up to two actions: 2 deletes, 3 prints, 4 submits, 5 prints and deletes,
    // 6 submits and deletes. Those that delete need a unit that is not read-only. Value 1 sets no
    // flag.
    if (d == 2 || d == 5 || d == 6) {
        if (read_only(lub)) return kStatusInconsistentOpenClose;
        lub->flags1 |= f1::kDeleteAtClose;
    }
    if (d == 3 || d == 5) lub->flags1 |= f1::kPrintAtClose;
    if (d == 4 || d == 6) lub->flags1 |= f1::kSubmitAtClose;
    return kSuccess;
}

// Step 9: FORM.
status_t form(Core &c) {
    Lub *lub = c.lub;
    uint32_t f = c.r->form;
    // Without FORM, direct and keyed files are unformatted and sequential ones formatted, so the
    // access must have been settled before this step.
    if (f == 0) f = (direct(lub) || keyed(lub)) ? 2 : 1;
    switch (f) {
    case 1: lub->flags1 |= f1::kFormatted; break;
    case 2:
        // Either kBlocked or kUnformatted is set, not both. Later tests of unformatted() are
        // therefore false for a blocked file.
        if (lub->flags3 & f3::kBlockedDefault)
            lub->flags2 |= f2::kBlocked;
        else
            lub->flags1 |= f1::kUnformatted;
        break;
    case 3:
    case 4: lub->flags2 |= f2::kBinary; break;
    default: return bad_value(c, kStatusIllegalForm);
    }
    return kSuccess;
}

// Steps 10 to 12: RECORDTYPE, CARRIAGECONTROL, ORGANIZATION.
status_t record_shape(Core &c) {
    Lub *lub = c.lub;
    const uint32_t rt = c.r->recordtype;
    if (rt > 7) return kStatusInvalidArgument;
    if ((rt == 3 || rt == 4) && (formatted(lub) || direct(lub) || keyed(lub))) return kStatusInconsistentOpenClose;
    // kRecVariable is folded into kRecVariableDefault, so later steps meet one value for variable
    // records. A 0 stays as it is until record_type picks the default.
    lub->rec_type = uint8_t(rt == kRecVariable ? uint32_t(kRecVariableDefault) : rt);

    switch (c.r->carriagecontrol) {
    case 0:
        // rec_type is still what the request said. A formatted direct file without RECORDTYPE
        // outside compatibility mode therefore stays undecided here, and late_carriage gives it
        // kCarriageNone once record_type has made it fixed.
        if (c.compat && formatted(lub) && direct(lub))
            lub->carriage = kCarriageList;
        else if (lub->rec_type == kRecFixed || lub->rec_type == kRecVariableDefault || unformatted(lub) ||
                 binary(lub))
            lub->carriage = kCarriageNone;
        break;  // otherwise decided once the file is open
    case 1:
    case 2:
    case 3: lub->carriage = uint8_t(c.r->carriagecontrol); break;
    default: return bad_value(c, kStatusIllegalCarriageControl);
    }

    uint32_t org = c.r->organization;
    switch (org) {
    case 0: org = keyed(lub) ? 3 : 1; break;
    case 1:
        if ((direct(lub) && lub->rec_type != kRecFixed) || keyed(lub)) return kStatusInconsistentOpenClose;
        break;
    case 2:
        if (keyed(lub)) return kStatusInconsistentOpenClose;
        break;
    case 3:
        if ((lub->flags1 & f1::kAppend) || direct(lub)) return kStatusInconsistentOpenClose;
        break;
    default: return kStatusInvalidArgument;
    }
    lub->organization = uint8_t(org);
    // Tells the system to expect reads and writes in no fixed order, which suits its caching to
    // relative and direct files.
    if (org == 2 || direct(lub)) c.po.attributes |= pf::kFlagRandomAccess;
    return kSuccess;
}

// Steps 14 and 15: the default record type and its checks.
status_t record_type(Core &c) {
    Lub *lub = c.lub;
    const bool fixed_organization = lub->organization == 2 || lub->organization == 3 || direct(lub) || keyed(lub);
    if (c.r->recordtype == 0) {
        // The order of the tests matters: direct, keyed and organizations 2 and 3 force fixed
        // records before the form is looked at. A plain formatted sequential file with undecided
        // carriage control ends up as kRecStreamLf.
        if (fixed_organization)
            lub->rec_type = kRecFixed;
        else if (binary(lub))
            lub->rec_type = kRecStream;
        else if (unformatted(lub))
            lub->rec_type = kRecVariableDefault;
        else
            lub->rec_type = lub->carriage == kCarriageNone ? kRecStream : kRecStreamLf;
    }
    // Can fail for an explicit RECORDTYPE alone, since the default chosen above already agrees
    // with the organization.
    if (fixed_organization && lub->rec_type != kRecFixed) return kStatusInconsistentOpenClose;
    if ((lub->flags2 & f2::kBlocked) && (lub->flags1 & f1::kSequential) && lub->rec_type != kRecStream)
        return kStatusInconsistentOpenClose;
    // Variable records carry their own length, so carriage control that adds line ends is refused.
    // An undecided 0 passes and is settled by late_carriage.
    if (lub->rec_type == kRecVariableDefault && lub->carriage != 0 && lub->carriage != kCarriageNone)
        return kStatusInconsistentOpenClose;
    return kSuccess;
}

// Steps 16 and 17: sharing and BLANK.
status_t sharing_and_blank(Core &c) {
    Lub *lub = c.lub;
    // A first value: attributes later takes bits away according to SHARE, so this step has to run
    // before it.
    c.po.share = pf::kShareRead;
    if (c.r->shared || c.compat) {
        lub->flags1 |= f1::kShared;
        c.po.share = pf::kShareRead | pf::kShareWrite;
    }
    switch (c.r->blank) {
    case 0:
        // Without BLANK the result depends on kConnectCtl7: set clears kBlankNull, not set turns
        // it on. Value 1 leaves the flag as the LUB brought it.
        if (lub->flags1 & f1::kConnectCtl7)
            lub->flags1 &= ~f1::kBlankNull;
        else
            lub->flags1 |= f1::kBlankNull;
        break;
    case 1: break;
    case 2: lub->flags1 |= f1::kBlankNull; break;
    default: return bad_value(c, kStatusIllegalBlank);
    }
    return kSuccess;
}

// Step 18: the record length.
status_t record_length(Core &c) {
    Lub *lub = c.lub;
    if (c.r->recl == 0) {
        // Fixed and direct records have no usable default length, so RECL is mandatory for them.
        if (lub->rec_type == kRecFixed || direct(lub))
            return c.compat ? kStatusIllegalRecordNumber : kStatusInconsistentRecordLength;
        // Remembered for output_width, which then uses a standard line width instead of the record
        // length.
        lub->flags1 |= f1::kDefaultRecl;
        // define_recl is the length in the units of RECL, recl_bytes the room in bytes. The
        // unformatted pair below fits the rule for a given RECL: 510 units of 4 bytes plus 8 make
        // 2048.
        if (binary(lub)) {
            lub->recl_bytes = 1024;
            lub->define_recl = 65536;
        } else if (c.compat && formatted(lub)) {
            lub->recl_bytes = 1024;
            lub->define_recl = 1024;
        } else if (unformatted(lub)) {
            lub->recl_bytes = 2048;
            lub->define_recl = 510;
        } else {
            lub->recl_bytes = 133;
            lub->define_recl = 132;
        }
        return kSuccess;
    }
    if (c.r->recl < 1) return c.compat ? kStatusIllegalRecl : kStatusInconsistentRecordLength;
    lub->define_recl = uint32_t(c.r->recl);
    uint64_t bytes = uint64_t(c.r->recl);
    // RECL counts units of 4 bytes for unformatted files unless the request or a DEFINE FILE says
    // bytes. RECL=100 with variable records gives 100 * 4 + 8 = 408 bytes; a formatted file of
    // that type gives 108.
    if (unformatted(lub) && !(lub->flags1 & f1::kDefineFile) && !c.r->recl_in_bytes) bytes *= 4;
    switch (lub->rec_type) {
    case kRecVariable:
    case kRecVariableDefault: bytes += 8; break;
    case kRecSegmented: bytes += 4; break;
    case kRecStreamLf:
    case kRecStreamCr:
        // Room for the line end. With other carriage control the byte is added by
        // grow_record_capacity instead, so it is counted once either way.
        if (lub->carriage == kCarriageNone) bytes += 1;
        break;
    default: break;
    }
    // The capacity grows by a few bytes more below; a length that would not
    // fit 31 bits cannot be a record of this library.
    if (bytes > 0x7FFF0000u) return c.compat ? kStatusIllegalRecl : kStatusInconsistentRecordLength;
    lub->recl_bytes = uint32_t(bytes);
    return kSuccess;
}

// Steps 19 to 23: ASSOCIATEVARIABLE, MAXREC, DELIM, PAD, POSITION, SHARE.
status_t attributes(Core &c) {
    Lub *lub = c.lub;
    const OpenRequest &r = *c.r;
    if (r.assoc_var != 0) {
        lub->assoc_var = reinterpret_cast<void *>(r.assoc_var);
        lub->assoc_type = uint8_t(r.assoc_type);
    }
    lub->max_records = r.maxrec;
    // Delimiters and padding concern formatted records, so giving DELIM, or PAD below, for another
    // form is an error even if the value itself is valid.
    if (r.delim != 0 && !formatted(lub)) return c.compat ? kStatusDelimUnformatted : kStatusInconsistentOpenClose;
    switch (r.delim) {
    case 0:
    case 2: lub->delim_char = 0; break;
    case 1: lub->delim_char = '\''; break;
    case 3: lub->delim_char = '"'; break;
    default: return bad_value(c, kStatusIllegalDelim);
    }
    if (r.pad != 0 && !formatted(lub)) return c.compat ? kStatusPadUnformatted : kStatusInconsistentOpenClose;
    switch (r.pad) {
    case 1: lub->flags2 &= ~f2::kPadRecords; break;
    case 0:
    case 2:
        lub->flags2 = (lub->flags2 & ~f2::kPadRecords) | ((lub->flags2 & f2::kStandardMode) ? f2::kPadRecords : 0);
        break;
    default: return bad_value(c, kStatusIllegalPad);
    }
    if (r.position != 0) {
        // Only checked here; the file is placed later by for__open_position, which gets the whole
        // request. Direct and keyed files have no starting position to choose.
        if (r.position > 3) return bad_value(c, kStatusIllegalPosition);
        if (direct(lub) || keyed(lub)) return kStatusInconsistentOpenClose;
    }
    // Takes rights away from the share mask that sharing_and_blank set up. With read and write
    // shared, value 5 leaves read sharing and 4 leaves none. Both also clear kShared, which lets
    // buffers consider read-ahead.
    switch (r.share) {
    case 0:
    case 1:
    case 2: lub->flags3 |= f3::kShareDenyNone; break;
    case 3: c.po.share &= ~pf::kShareRead; lub->flags3 |= f3::kShareDenyRead; break;
    case 4: c.po.share = 0; lub->flags1 &= ~f1::kShared; lub->flags3 |= f3::kShareDenyReadWrite; break;
    case 5: c.po.share &= ~pf::kShareWrite; lub->flags1 &= ~f1::kShared; lub->flags3 |= f3::kShareDenyWrite; break;
    default: return bad_value(c, kStatusIllegalShare);
    }
    return kSuccess;
}

// Step 24: form and access combined.
void file_kind(Lub *lub) {
    // Folds form and access into one number that later code tests directly: 3 is formatted
    // sequential, 5 binary sequential, 7 blocked sequential, 11 other unformatted sequential.
    // devices may still change a 3 into 1.
    const bool blocked = (lub->flags2 & f2::kBlocked) != 0;
    const bool is_binary = (lub->flags2 & f2::kBinary) != 0;
    uint32_t k;
    if (formatted(lub))
        k = direct(lub) ? 2 : keyed(lub) ? 8 : 3;
    else if (is_binary)
        k = direct(lub) ? 4 : keyed(lub) ? 10 : 5;
    else
        k = direct(lub) ? 6 : keyed(lub) ? 9 : blocked ? 7 : 11;
    lub->file_kind = k;
}

// Compares without regard to ASCII case, but folds the name alone, so text must be given in upper
// case.
bool name_is(const ResolvedName &n, const char *text) {
    size_t len = std::strlen(text);
    if (n.length != len) return false;
    for (size_t i = 0; i < len; ++i) {
        char a = n.name[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (a != text[i]) return false;
    }
    return true;
}

// Steps 25 to 29: window keywords, the console and device names.
status_t devices(Core &c) {
    Lub *lub = c.lub;
    if (c.r->iofocus_given) return kStatusIofocusIllegal;
    if (c.r->title != nullptr) return kStatusTitleIllegal;
    if (name_is(c.name, "USER")) {
        // USER becomes CON in the resolved name and in the LUB's copy. Four bytes include the
        // ending zero, and the shorter name fits where USER stood.
        std::memcpy(c.name.name, "CON", 4);
        c.name.length = 3;
        if (lub->file_name != nullptr) {
            std::memcpy(lub->file_name, "CON", 4);
            lub->file_name_len = 3;
        }
    }
    // Standard stream names were final before classification; classify
    // every name here (a device name is already cut to its base name).
    int32_t code = for__device_code(c.name.name);
    // Measured again because the classification may have cut the name down to its base name.
    c.name.length = uint32_t(std::strlen(c.name.name));
    c.name.device_code = code;
    // Anything but -1 is a device. A formatted sequential unit on it becomes kind 1, and in
    // compatibility mode devices accept just that kind and binary sequential, opened as existing.
    if (code != -1) {
        if (lub->file_kind == 3) lub->file_kind = 1;
        if (c.compat) {
            if (lub->file_kind != 1 && lub->file_kind != 5) return kStatusTerminalIoInconsistent;
            c.po.disposition = pf::kOpenExisting;
            lub->flags1 |= f1::kOpenedExisting;
        }
    }
    if (code == -6) c.name.device_code = 1;
    // Done after the code has been stored, so device_code keeps -4 while the name to open becomes
    // COM1.
    if (code == -4) {
        std::memcpy(c.name.name, "COM1", 5);
        c.name.length = 4;
    }
    return kSuccess;
}

// Step 32: carriage control still undecided once the file is open.
void late_carriage(Core &c, bool char_device) {
    Lub *lub = c.lub;
    if (lub->carriage != 0) return;
    // Runs after record_type, so default fixed records are known here. Other record types get
    // Fortran or list control, never kCarriageNone, so they always need room for a line end.
    if (lub->rec_type == kRecFixed) {
        lub->carriage = (c.compat && formatted(lub) && direct(lub)) ? kCarriageList : kCarriageNone;
    } else if (!c.compat) {
        // Outside compatibility mode Fortran control needs a formatted unit, a character device
        // and kConnectCtl7 together; a disk file gets list control.
        lub->carriage =
            (formatted(lub) && char_device && (lub->flags1 & f1::kConnectCtl7)) ? kCarriageFortran : kCarriageList;
    } else {
        lub->carriage =
            (lub->file_kind == 1 || (formatted(lub) && char_device)) ? kCarriageFortran : kCarriageList;
    }
}

// Step 33: room for line ends and the carriage-control prefix.
void grow_record_capacity(Core &c) {
    Lub *lub = c.lub;
    uint32_t add = 0;
    if (lub->carriage != kCarriageNone && lub->rec_type != kRecFixed) add += 1;
    if (lub->carriage == kCarriageFortran && lub->rec_type != kRecFixed) add += 5;
    if ((lub->flags1 & f1::kConnectCtl7) && direct(lub) && lub->organization == 2) add += 1;
    if (c.compat && formatted(lub) && direct(lub)) add += 2;
    lub->recl_bytes += add;
}

// Step 39: line width of list-directed and namelist output.
void output_width(Core &c) {
    Lub *lub = c.lub;
    // Without RECL the width depends on mode and carriage control: list control gives 79 in
    // compatibility mode and 80 otherwise, and Fortran control with records that are not fixed
    // gives 84 or 85.
    if (lub->flags1 & f1::kDefaultRecl) {
        if (lub->carriage == kCarriageFortran)
            lub->output_width = uint16_t((c.compat ? 80 : 81) + (lub->rec_type != kRecFixed ? 4 : 0));
        else
            lub->output_width = uint16_t(c.compat ? 79 : 80);
    } else {
        lub->output_width = uint16_t(lub->recl_bytes & 0xFFFFu);
    }
}

// Steps 40 to 43: format state, conversion, record buffer.
status_t buffers(Core &c) {
    Lub *lub = c.lub;
    uint64_t count = c.r->buffercount == 0 ? 1 : c.r->buffercount;
    uint64_t block = c.r->blocksize;
    // The limit is a multiple of 512, so the rounding below cannot push it past 31 bits.
    if (c.compat && block > 0x7FFFFE00u) block = 0x7FFFFE00u;
    if (block == 0)
        block = c.compat ? 1024 : 8192;
    else
        block = (block + 511) / 512 * 512;
    uint64_t size = block * count;
    // The buffer must hold at least one whole record, however small the requested blocks are.
    if (size < lub->recl_bytes) size = lub->recl_bytes;
    if (size > 0x7FFFFFFFu || block > 0xFFFFFFFFu) return kStatusNoMemory;
    lub->blocksize = uint32_t(block);
    lub->buf_size = uint32_t(size);
    // Sequential unformatted input from a disk file reads ahead whole blocks
    // beyond the buffer (taken at the first read); a SHARED file, which
    // others may change, is read a buffer at a time.
    lub->rd_capacity = 0;
    // wb_capacity was set by connect and is nonzero just for a sequential disk file opened by
    // name, so it doubles as the test for that here.
    lub->rd_window = !formatted(lub) && lub->wb_capacity != 0 && !(lub->flags1 & f1::kShared)
                         ? for__read_ahead_window(lub->blocksize, lub->buf_size)
                         : 0;

    // Formatted units need format state, the others a data conversion. If the buffer allocation
    // below then fails, what was obtained here stays in the LUB for the caller to release.
    if (formatted(lub)) {
        status_t st = for__alloc_format_state(lub);
        if (st != kSuccess) return st;
    } else {
        status_t st = for__open_convert(lub, c.r);
        if (st != kSuccess) return st;
    }
    char *buffer = nullptr;
    status_t st = get_vm(lub->buf_size, &buffer);
    if (st != kSuccess) return st;
    lub->rec_buf = lub->rec_pos = lub->rec_start = buffer;
    // Marks the end of the record capacity, not of the allocation, which may be larger. The size
    // test above guarantees that it lies within the buffer.
    lub->rec_end = buffer + lub->recl_bytes;
    lub->device_code = c.name.device_code;
    return kSuccess;
}

// Steps 1 to 24: everything decided from the request alone.
status_t validate(Core &c) {
    Lub *lub = c.lub;
    OpenRequest &r = *c.r;
    // In compatibility mode an explicit OPEN with neither file nor status makes a scratch file.
    // The request itself is changed, before the name is resolved, so name resolution and all later
    // steps see status 3.
    if (c.compat && !r.implicit && r.file == nullptr && r.status == 0) r.status = 3;
    NameRequest nr{r.status, r.file, r.file_len, r.defaultfile, r.defaultfile_len};
    status_t st = for__open_name(lub, nr, &c.name, true);
    // The LUB gets its own copy of the resolved name, separate from c.name, which devices may
    // still rewrite.
    if (st == kSuccess) st = store_name(lub, c.name.name, c.name.length);
    if (st != kSuccess) return st;
    if (lub->rec_number == 0) lub->rec_number = 1;
    // The order of these steps is part of their logic. STATUS tests the read-only flag set here,
    // FORM needs the access, the record shape needs the form, the record type needs the carriage
    // control, and the length needs both of these.
    if ((st = access_rights(c)) != kSuccess) return st;
    // A plain assignment, so it has to come before access_and_status and record_shape, which add
    // their flags to it.
    c.po.attributes = pf::kAttributeNormal;
    if ((st = access_and_status(c)) != kSuccess) return st;
    if ((st = dispose(c)) != kSuccess) return st;
    if ((st = form(c)) != kSuccess) return st;
    if ((st = record_shape(c)) != kSuccess) return st;
    if ((st = record_type(c)) != kSuccess) return st;
    if ((st = sharing_and_blank(c)) != kSuccess) return st;
    if ((st = record_length(c)) != kSuccess) return st;
    if ((st = attributes(c)) != kSuccess) return st;
    file_kind(lub);
    return kSuccess;
}

// Steps 30 to 38: the connection itself.
status_t connect(Core &c) {
    Lub *lub = c.lub;
    // A zero create means that the name stands for a standard stream. Its existing handle is then
    // used and no file is opened.
    const bool by_name = c.name.create != 0;
    status_t st = kSuccess;
    if (by_name) {
        st = for__open_platform(lub, *c.r, &c.po, c.name.name);
        if (st != kSuccess) return st;
    } else {
        lub->os_handle = c.name.std_handle;
    }
    // What the name leads to is known for certain once there is a handle, so seeking, write-behind
    // and carriage control are all decided from this answer.
    uint32_t type = pf::get_file_type(lub->os_handle);
    if (type == pf::kFileTypeDisk)
        lub->flags1 |= f1::kSeekable;
    else
        lub->flags1 &= ~f1::kSeekable;
    // Sequential output to a disk file opened by name is written in blocks;
    // terminals, pipes and the standard handles see every record at once.
    lub->wb_capacity = !(by_name && type == pf::kFileTypeDisk && !direct(lub)) ? 0
                       : formatted(lub)                                        ? kWriteBehindSize
                                                                                : kUnformattedWriteBehindSize;
    late_carriage(c, type == pf::kFileTypeChar);
    // Must follow late_carriage and come before buffers, which takes recl_bytes as the final
    // record capacity.
    grow_record_capacity(c);
    if (formatted(lub)) {
        st = for__console_attach(lub);
        if (st == kSuccess) st = for_lub_flush_pending(lub, kStmtOpen);
        if (st != kSuccess) return st;
    }
    // Direct access needs a file that can be positioned, so a pipe or terminal is refused, which
    // could not be told before the open.
    if (direct(lub) && !(lub->flags1 & f1::kSeekable)) return kStatusInconsistentOrganization;
    st = for__open_position(lub, *c.r, by_name);
    if (st != kSuccess) return st;
    // Sequential writing from the start or middle of a disk file makes the written record the last
    // one. Append units are left out, and direct ones too in compatibility mode.
    if ((lub->flags1 & f1::kSeekable) && !(lub->flags1 & f1::kAppend) && !(direct(lub) && c.compat))
        lub->flags1 |= f1::kTruncateAfterWrite;
    return kSuccess;
}

}  // namespace

// Gives the unit one zeroed format state that points back to its LUB. int_desc and stmt_ctx both
// refer to this one block.
status_t for__alloc_format_state(Lub *lub) {
    FmtState *state = nullptr;
    status_t st = get_vm(sizeof(FmtState), &state);
    if (st != kSuccess) return st;
    std::memset(static_cast<void *>(state), 0, sizeof *state);
    state->lub = lub;
    lub->int_desc = state;
    lub->stmt_ctx = state;
    return kSuccess;
}

void for__free_format_state(Lub *lub) {
    // Freed through int_desc alone, because stmt_ctx may be the same block. Both pointers are then
    // cleared, so a second call frees nothing.
    if (lub->int_desc != nullptr) for_deallocate(lub->int_desc);
    lub->int_desc = nullptr;
    lub->stmt_ctx = nullptr;
}

// Runs the stages in order and stops at the first failure: the request is validated, device names
// are settled, the file is connected and the buffers are made. The LUB is marked connected at the
// very end, so a failed open does not set that flag here.
status_t for__nt_open_proc(OpenRequest *request, Lub *lub) {
    Core c{};
    c.r = request;
    c.lub = lub;
    c.compat = compat_mode(lub);
    c.po.fallback_allowed = true;
    status_t st = validate(c);
    if (st == kSuccess) st = devices(c);
    if (st == kSuccess) st = connect(c);
    if (st == kSuccess) {
        // Placed between the two stages because it needs the carriage control and record capacity
        // that connect has just made final.
        output_width(c);
        st = buffers(c);
    }
    if (st != kSuccess) {
        // Done on any failure, even one before the console could have been attached, since the
        // failing stage is not recorded.
        for__console_detach(lub);
        // A scratch name whose file was made only to keep the name unique,
        // and that no handle will delete.
        if (c.name.temp_created && (c.name.create == 0 || lub->os_handle == pf::kNullHandle ||
                                    lub->os_handle == pf::kInvalidHandle))
            pf::delete_file(c.name.name);
        return st;
    }
    // A blocked unformatted sequential file opened at its start writes or
    // checks its leading byte next.
    if (lub->file_kind == 7 && c.name.create != 0) {
        // Starts at -1 so that it cannot pass for the start of the file. Moving by 0 from the
        // current place just asks for the position; a file opened for append with data in it is
        // past 0 and gets no flag.
        int64_t position = -1;
        if (pf::set_file_pointer(lub->os_handle, 0, pf::SeekFrom::Current, &position) && position == 0)
            lub->flags3 |= f3::kBlockedAtStart;
    }
    // Set after all fallible steps, so a unit with this flag has its handle, record buffer and
    // format or conversion state in place.
    lub->flags1 |= f1::kConnected;
    pf::interlocked_exchange(&g_unit_connected, 1);
    for__set_library_active();  // termination has units to close
    return kSuccess;
}

bool for__any_unit_connected() { return g_unit_connected != 0; }

}  // namespace tvkrmd::rtl
