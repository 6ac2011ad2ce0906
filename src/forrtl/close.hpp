// Closing a unit: the CLOSE statement's processing, shared with the I/O
// error return (disposition 3), termination and a re-OPEN on another file.
#pragma once
#include <cstdint>

#include "tvkrmd/io_codes.h"

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Disposition codes of CLOSE's STATUS/DISPOSE (the DISPOSE table of OPEN).
enum Disposition : uint32_t {
    kDispNone = 0,
    kDispKeep = TVKRMD_DISP_KEEP,  // SAVE or KEEP
    kDispDelete = TVKRMD_DISP_DELETE,
    kDispPrint = TVKRMD_DISP_PRINT,
    kDispSubmit = TVKRMD_DISP_SUBMIT,
    kDispPrintDelete = TVKRMD_DISP_PRINT_DELETE,
    kDispSubmitDelete = TVKRMD_DISP_SUBMIT_DELETE,
};

// The LUB flags the close processing acts on, gathered under one name
// (the constants of lub.hpp, not copies).
namespace closeflags {
using f1::kDeleteAtClose;
using f1::kPrintAtClose;
using f1::kScratch;
using f1::kSubmitAtClose;
using f2::kEndsLife;
using f2::kReadAccessOnly;
}  // namespace closeflags

// Closes the held unit after a failed statement (the I/O error return's
// disposition 3) with the disposition OPEN gave it, frees its LUB and
// returns the close's own status, which the caller does not report: the
// statement's error is the one shown. With after_error false it is the
// close of a re-OPEN (as for__close_connection(0, lub)).
status_t for__close_unit(Lub *lub, bool after_error);

// The close processing of CLOSE with the given disposition (0: the one
// OPEN gave), neither releasing nor freeing the unit. With flags2 bit 3 the
// unit is left unconnected; without it (a re-OPEN on another file, flags3
// bit 8 set) the block is wiped from next_lub to its end except next_lub
// and reset_keep, and the caller restores the unit number. Returns the last
// failure of the steps, or 0.
status_t for__close_connection(uint32_t disposition, Lub *lub);

// Runs the SUBMIT and PRINT commands and deletes the file, as flags1 bits
// 5-7 say. Returns 0, "CLOSE error" (28) or "requested disposition
// modified, file not deleted" (5, informational).
status_t for__close_dispose(Lub *lub);

// Parses CLOSE's keyword list into *disposition (0 when not given).
status_t for__close_keywords(const signed char *desc, const uint32_t *args, uint32_t *disposition);

}  // namespace tvkrmd::rtl
