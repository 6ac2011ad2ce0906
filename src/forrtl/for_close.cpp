// The CLOSE statement and the close processing that termination, the I/O
// error return and a re-OPEN share: what the record layer still owes is
// written, the handle closed, the disposition carried out (keep, delete,
// print, submit) and the unit's storage freed.
//
// The disposition commands start a process with an argument vector: a file
// name is only ever an argument, never part of a command line a shell
// parses.
#include <cstddef>
#include <cstring>

#include "forrtl/close.hpp"
#include "forrtl/data_types.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "forrtl/put.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;

constexpr int32_t kDisposeKeyword = kw::kDispose;
constexpr unsigned char kBlockedEndMarker = 0x82;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool equal_ignoring_case(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    return *a == *b;
}


bool has(uint32_t word, uint32_t bit) { return (word & bit) != 0; }
bool is_scratch(const Lub *lub) { return has(lub->flags1, f1::kScratch); }

void save_os_error(Lub *lub) { lub->os_error = pf::last_error(); }

// Step 4 of the close: the disposition replaces the one OPEN gave.
status_t apply_disposition(uint32_t disposition, Lub *lub) {
    lub->flags1 &= ~(f1::kDeleteAtClose | f1::kPrintAtClose | f1::kSubmitAtClose);
    status_t result = kSuccess;
    const bool scratch = is_scratch(lub);
    auto mark_delete = [&] {
        if (has(lub->flags2, f2::kReadAccessOnly))
            result = kStatusInconsistentOpenClose;
        else
            lub->flags1 |= f1::kDeleteAtClose;
    };
    switch (disposition) {
    case kDispKeep:
        if (scratch) result = kStatusInconsistentOpenClose;
        break;
    case kDispDelete: mark_delete(); break;
    // A scratch file is gone with its handle: there is nothing to print or run.
    case kDispPrint:
    case kDispSubmit:
        if (scratch) return kStatusInconsistentOpenClose;
        lub->flags1 |= disposition == kDispPrint ? f1::kPrintAtClose : f1::kSubmitAtClose;
        break;
    case kDispPrintDelete:
    case kDispSubmitDelete:
        if (scratch) return kStatusInconsistentOpenClose;
        mark_delete();
        lub->flags1 |= disposition == kDispPrintDelete ? f1::kPrintAtClose : f1::kSubmitAtClose;
        break;
    default: break;
    }
    return result;
}

// Step 5: the standard handles stay open; read-ahead of standard input on a
// seekable file is given back so that the next reader sees it.
status_t close_handle(Lub *lub) {
    pf::handle_t h = lub->os_handle;
    lub->os_handle = pf::kInvalidHandle;
    if (h == pf::kNullHandle || h == pf::kInvalidHandle) return kSuccess;
    if (!pf::is_std_handle(h)) {
        if (pf::close_handle(h)) return kSuccess;
        save_os_error(lub);
        return kStatusCloseError;
    }
    if (h != pf::get_std_handle(pf::StdStream::Input)) return kSuccess;
    status_t result = kSuccess;
    const uint32_t unread = has(lub->flags1, f1::kReadBufferValid) ? lub->rd_avail : 0;
    // A pipe or terminal cannot give bytes back; what was read is consumed.
    if (unread > 0 && pf::get_file_type(h) == pf::kFileTypeDisk &&
        !pf::set_file_pointer(h, -int64_t(unread), pf::SeekFrom::Current, nullptr)) {
        save_os_error(lub);
        result = kStatusCloseError;
    }
    lub->rd_avail = 0;
    return result;
}

// Step 7: the unit's storage goes. The name becomes none at all (messages
// then show "Unknown" in quotes), so nothing later frees a constant.
void free_storage(Lub *lub) {
    if (lub->file_name != nullptr) for_deallocate(lub->file_name);
    lub->file_name = nullptr;
    lub->file_name_len = 0;
    if (lub->rec_buf != nullptr) for_deallocate(lub->rec_buf);
    lub->rec_buf = lub->rec_pos = lub->rec_end = lub->rec_start = lub->next_rec = nullptr;
    lub->rec_hwm = 0;
    lub->rd_window = lub->rd_capacity = 0;
    if (has(lub->flags1, f1::kFormatted)) for__free_format_state(lub);
}

// Step 8 without flags2 bit 3: the block is blank for the re-OPEN, except
// its chain link, reset_keep and (so that the unit stays findable while its
// statement holds it) its unit number and statement block.
void wipe_for_reopen(Lub *lub) {
    for_lub_wipe(lub);
    lub->os_handle = pf::kInvalidHandle;
}

// A NUL-terminated copy of the unit's file name (storage from get_vm).
status_t name_copy(const Lub *lub, char **out) {
    *out = nullptr;
    uint32_t n = lub->file_name != nullptr ? lub->file_name_len : 0;
    if (lub->file_name != nullptr) {
        const void *nul = std::memchr(lub->file_name, '\0', n);
        if (nul != nullptr) n = uint32_t(static_cast<const char *>(nul) - lub->file_name);
    }
    char *copy = nullptr;
    status_t st = get_vm(n + 1, &copy);
    if (st != kSuccess) return st;
    if (n > 0) std::memcpy(copy, lub->file_name, n);
    copy[n] = '\0';
    *out = copy;
    return kSuccess;
}

// A file to run or print as a program argument: a name without a path
// separator gets "./" in front (in the platform's form), so that it is never
// looked up on PATH nor read as an option.
status_t path_argument(const char *name, char **out) {
    size_t n = std::strlen(name);
    bool bare = !platform::is_rooted_path(name);
    for (const char *c = name; bare && *c != '\0'; ++c) bare = !platform::is_path_separator(*c);
    char *arg = nullptr;
    status_t st = get_vm(uint32_t(n + 3), &arg);
    if (st != kSuccess) return st;
    const char dot_dir[2] = {'.', platform::path_separator()};
    std::memcpy(arg, dot_dir, bare ? 2 : 0);
    std::memcpy(arg + (bare ? 2 : 0), name, n + 1);
    *out = arg;
    return kSuccess;
}

// The library's device names: PRINT to one of them copies the file there.
bool is_device_name(const char *name) {
    static constexpr const char *kDevices[] = {"NUL",  "CON",  "CONIN$", "CONOUT$", "AUX",  "COM1", "COM2",
                                               "COM3", "COM4", "PRN",    "LPT1",    "LPT2", "LPT3", "LPT4"};
    for (const char *d : kDevices)
        if (equal_ignoring_case(name, d)) return true;
    return false;
}

// Copies the file to a device; false with last_error set when it fails.
bool copy_to_device(const char *file, const char *device) {
    pf::handle_t in = pf::create_file(file, pf::kGenericRead, pf::kShareRead | pf::kShareWrite | pf::kShareDelete,
                                      pf::kOpenExisting, pf::kAttributeNormal);
    if (in == pf::kInvalidHandle) return false;
    pf::handle_t out =
        pf::create_file(device, pf::kGenericWrite, pf::kShareRead | pf::kShareWrite, pf::kOpenExisting, 0);
    bool ok = out != pf::kInvalidHandle;
    char buffer[8192];
    while (ok) {
        uint32_t got = 0, put = 0;
        ok = pf::read_file(in, buffer, sizeof buffer, &got);
        if (!ok || got == 0) break;
        ok = pf::write_file(out, buffer, got, &put) && put == got;
    }
    uint32_t error = pf::last_error();
    pf::close_handle(in);
    if (out != pf::kInvalidHandle) pf::close_handle(out);
    if (!ok) pf::set_last_error(error);
    return ok;
}

// PRINT: to a device the file is copied; any other value of the print
// device is a program that is given the file as its one argument. True when
// the print succeeded; a failure to start (or copy) saves os_error.
bool print_file(Lub *lub, const char *file, bool *os_failure) {
    const char *device = pf::environment_value("FOR_DEFAULT_PRINT_DEVICE");
    if (device == nullptr || device[0] == '\0') device = "PRN";
    *os_failure = false;
    if (is_device_name(device)) {
        if (copy_to_device(file, device)) return true;
        save_os_error(lub);
        *os_failure = true;
        return false;
    }
    char *arg = nullptr;
    if (path_argument(file, &arg) != kSuccess) return false;
    const char *argv[] = {device, arg, nullptr};
    pf::Process process{};
    uint32_t exit_code = 0;
    bool started = pf::create_process(argv, &process);
    if (!started) {
        save_os_error(lub);
        *os_failure = true;
    }
    bool ok = started && pf::wait_process(process, &exit_code) && exit_code == 0;
    for_deallocate(arg);
    return ok;
}

// SUBMIT: the file is a command file for the command interpreter, started
// and not waited for. With DELETE the started interpreter removes the file
// after a successful run; the file name reaches it as one quoted argument.
bool submit_file(const char *file, bool delete_after) {
    char *arg = nullptr;
    if (path_argument(file, &arg) != kSuccess) return false;
    pf::Process process{};
    bool ok = pf::submit_command_file(arg, delete_after, &process);
    for_deallocate(arg);
    return ok;
}

}  // namespace

status_t for__close_keywords(const signed char *desc, const uint32_t *args, uint32_t *disposition) {
    *disposition = kDispNone;
    if (desc == nullptr) return kSuccess;
    DescCursor cursor = desc_cursor(desc, args);
    for (;;) {
        IoItem item;
        int32_t keyword = 0;
        status_t st = for__desc_item_kw(&cursor, &item, &keyword);
        if (st != kSuccess) return st;
        if (type_ends_list(item.type_code) || type_ends_call(item.type_code)) return kSuccess;
        if (keyword != kDisposeKeyword) return kStatusInvalidArgument;
        if (is_character_type(item.type_code)) {
            st = for__keyword_lookup(item.address, uint32_t(item.byte_length), kDisposeKeyword, disposition);
            if (st != kSuccess) return st;
        } else {
            *disposition = item_value_word(item);
        }
    }
}

status_t for__close_dispose(Lub *lub) {
    const uint32_t wanted = f1::kDeleteAtClose | f1::kPrintAtClose | f1::kSubmitAtClose;
    if ((lub->flags1 & wanted) == 0) return kSuccess;
    char *name = nullptr;
    status_t st = name_copy(lub, &name);
    if (st != kSuccess) return st;
    status_t result = kSuccess;

    if (has(lub->flags1, f1::kSubmitAtClose)) {
        bool delete_after = has(lub->flags1, f1::kDeleteAtClose);
        lub->flags1 &= ~f1::kDeleteAtClose;  // the started command deletes the file
        if (!submit_file(name, delete_after)) {
            save_os_error(lub);
            result = kStatusCloseError;
        }
    }
    if (has(lub->flags1, f1::kPrintAtClose)) {
        bool os_failure = false;
        bool printed = print_file(lub, name, &os_failure);
        if (os_failure) result = kStatusCloseError;
        // The file is kept when this print did not succeed, whatever an
        // earlier error of the unit left in os_error.
        if (!printed && has(lub->flags1, f1::kDeleteAtClose)) {
            result = kStatusDispositionModified;
            lub->flags1 &= ~f1::kDeleteAtClose;
        }
    }
    // Scratch files go with their handle.
    if (has(lub->flags1, f1::kDeleteAtClose) && !is_scratch(lub) && !pf::delete_file(name)) {
        save_os_error(lub);
        result = kStatusCloseError;
    }
    for_deallocate(name);
    return result;
}

status_t for__close_connection(uint32_t disposition, Lub *lub) {
    // An unknown code leaves the unit exactly as it was.
    if (disposition > kDispSubmitDelete) return kStatusInvalidArgument;
    status_t result = kSuccess;
    auto note = [&result](status_t st) {
        if (st != kSuccess) result = st;
    };

    if (has(lub->flags3, f3::kEndMarkerOwed)) {
        lub->flags3 &= ~f3::kEndMarkerOwed;
        if (for__write_bytes(lub, &kBlockedEndMarker, 1) != kSuccess) note(kStatusCloseError);
    }
    if (lub->carriage == kCarriageFortran && lub->console != nullptr &&
        for__end_open_line(lub, true) != kSuccess)
        note(kStatusCloseError);
    // Records still gathered for a block write reach the file before it closes.
    if (for__release_output(lub) != kSuccess) note(kStatusCloseError);
    // Only FORMATTED units are given a shared file record; one found on
    // another unit is let go all the same.
    if (lub->console != nullptr) {
        if (has(lub->flags1, f1::kFormatted)) {
            lub->console->deferred = 0;
            lub->console->input_pending = 0;
        }
        if (lub->console->deferred_owner == lub) lub->console->deferred_owner = nullptr;
        if (lub->console->line_owner == lub) lub->console->line_owner = nullptr;
        note(for__console_detach(lub));
    }
    if (disposition != kDispNone) note(apply_disposition(disposition, lub));
    note(close_handle(lub));
    note(for__close_dispose(lub));
    free_storage(lub);

    if (has(lub->flags2, f2::kEndsLife)) {
        lub->flags1 &= ~f1::kConnected;
        return result;
    }
    wipe_for_reopen(lub);
    return result;
}

status_t for__close_unit(Lub *lub, bool after_error) {
    if (lub == nullptr) return kSuccess;
    if (!after_error) {
        lub->flags2 &= ~f2::kEndsLife;
        return for__close_connection(kDispNone, lub);
    }
    const int32_t unit = lub->unit_number;
    status_t result = kSuccess;
    if (has(lub->flags1, f1::kConnected)) {
        lub->flags2 |= f2::kEndsLife;
        result = for__close_connection(kDispNone, lub);
    }
    if (unit == kUnitInternal) {
        for_lub_release(unit);
        return result;
    }
    status_t freed = for_lub_free(unit);
    return freed != kSuccess ? freed : result;
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd;
using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_close(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                             const uint32_t *args) {
    Lub *lub = nullptr;
    status_t st = for__acquire_program_unit(unit, &lub, sb, kStmtClose);
    if (st != kSuccess) {
        if ((ctl & TVKRMD_CTL_IOSTAT) == 0) for__signal_error(st, 2, unit, "unknown");
        return int32_t(int16_t(uint16_t(tvkrmd::fortran_number(st))));
    }
    if ((lub->flags1 & f1::kConnected) == 0) {
        st = for_lub_free(unit);
        if (st != kSuccess) return for__io_return(kIoKeep, st, st, lub);
        if (sb != nullptr) sb[1] = 0;
        return 0;
    }
    lub->flags1 = (lub->flags1 & ~f1::kHasIostatOrErr) | ((ctl & TVKRMD_CTL_IOSTAT) ? f1::kHasIostatOrErr : 0);
    uint32_t disposition = kDispNone;
    st = for__close_keywords(desc, args, &disposition);
    if (st != kSuccess) return for__io_return(kIoRelease, st, st, lub);
    lub->flags2 |= f2::kEndsLife;
    st = for__close_connection(disposition, lub);
    if (st != kSuccess) {
        // Still connected (an unknown disposition): not yet at its end.
        if (lub->flags1 & f1::kConnected) lub->flags2 &= ~f2::kEndsLife;
        return for__io_return(kIoRelease, st, st, lub);
    }
    st = for_lub_free(unit);
    if (st != kSuccess) return for__io_return(kIoRelease, st, st, lub);
    if (sb != nullptr) sb[1] = 0;
    return 0;
}
