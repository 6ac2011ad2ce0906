// ENDFILE: the file ends at the unit's position. Without the endfile-record
// option (control-word bit 7 of the connection) the file is cut there and no
// record is written; with it, a record holding the single byte Ctrl-Z is
// written, which reads back as end of file.
#include "forrtl/diags.hpp"
#include "forrtl/open.hpp"
#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

constexpr char kCtrlZ = 26;
constexpr uint8_t kRelative = 2;

bool sequential(const Lub *lub) { return (lub->flags1 & (f1::kAppend | f1::kSequential)) != 0; }
bool binary(const Lub *lub) { return (lub->flags2 & (f2::kBlocked | f2::kBinary)) != 0; }

// Step 2: which units may have an end of file.
status_t endfile_allowed(Lub *lub) {
    if ((lub->flags1 & f1::kDirect) && compat_mode(lub)) return kSuccess;
    if (!sequential(lub)) return kStatusEndfileError;
    if (lub->flags1 & f1::kUnformatted)
        return lub->rec_type == kRecSegmented || lub->rec_type == kRecVariableDefault ? kSuccess : kStatusEndfileError;
    if (binary(lub)) lub->rec_type = kRecStream;
    return kSuccess;
}

// Step 4: the endfile record through the record writer of the unit's form.
status_t write_endfile_record(Lub *lub) {
    status_t st = for__layout_output(lub);
    if (st != kSuccess) return st;
    if (lub->rec_type == kRecSegmented) {
        lub->rec_buf[2] = kCtrlZ;  // the segment's control position holds the mark
        lub->rec_pos = lub->rec_buf + 3;
    } else {
        if (lub->carriage == kCarriageFortran) *lub->rec_pos++ = ' ';
        *lub->rec_pos++ = kCtrlZ;
    }
    st = for__put_record(lub);
    if (st != kSuccess) return st;
    lub->rec_number += 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    return kSuccess;
}

int32_t endfile_unit(Lub *lub) {
    if (status_t st = endfile_allowed(lub)) return aux_fail(lub, st, st);
    const bool record = (lub->flags1 & f1::kConnectCtl7) && lub->organization != kRelative;
    if (!record) {
        if (pos_settle(lub) != kSuccess || pos_truncate(lub) != kSuccess)
            return aux_fail(lub, kStatusEndfileError, kStatusEndfileError);
        lub->flags1 &= ~f1::kTruncateAfterWrite;
        return aux_finish(lub, f1::kAtEof | f1::kNoWriteSinceEof);
    }
    if (status_t st = write_endfile_record(lub)) return aux_fail(lub, st, st);
    lub->flags1 &= ~(f1::kAtEof | f1::kNoWriteSinceEof);
    return aux_finish(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_endfile(uintptr_t *sb, int32_t unit, uint32_t ctl) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtEndfile, &lub, &result)) return result;
    if (!(lub->flags1 & f1::kConnected)) {
        if (tvkrmd::status_t st = aux_connect(lub, ctl, false)) return for__io_return(kIoConnectFailed, st, st, lub);
    }
    return endfile_unit(lub);
}
